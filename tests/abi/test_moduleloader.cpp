// The stand-in host's loader against the built module.
#include <gtest/gtest.h>

#include "host/hostformatters.h"
#include "host/moduleloader.h"
#include "host/standinhost.h"

TEST(ModuleLoader, LoadsRunsTheHandshakeAndUnloads) {
  NHost::CStandInHost host;
  NHost::CModuleLoader loader;
  ASSERT_TRUE(loader.bLoad(WS_MODULE_PATH, &host)) << loader.sError();
  ASSERT_NE(loader.pModule(), nullptr);
  EXPECT_EQ(loader.Status().dwAcceptedSize, 152u);
  EXPECT_EQ(loader.Status().dwModuleVersion, 11u);
  host.SetModule(loader.pModule());
  std::string s;
  NHost::FormatMessageText(&s, 7005, "99", "WEBSERVICE");
  EXPECT_EQ(s, "Type d'objet 99 non pris en charge par le module WEBSERVICE.");
  host.SetModule(nullptr);
  loader.Unload();
  EXPECT_EQ(NHost::pFormatterResources(), nullptr);  // no text of an unloaded library
}

TEST(ModuleLoader, ReportsRefusalsAndMissingLibraries) {
  NHost::CStandInHost host;
  NHost::CModuleLoader loader;
  // Passing 11 and 12 as the last two arguments makes the module refuse with its own text. No
  // module is kept and the host is never called.
  EXPECT_FALSE(loader.bLoad(WS_MODULE_PATH, &host, 11, 12));
  EXPECT_EQ(loader.sError(), "Version du module trop ancienne");
  EXPECT_EQ(loader.pModule(), nullptr);
  EXPECT_TRUE(host.aCalls().empty());
  // A missing library fails with an error that names the path.
  EXPECT_FALSE(loader.bLoad("no-such-folder/WEBSERVICE.so", &host));
  EXPECT_NE(loader.sError().find("no-such-folder"), std::string::npos);
}
