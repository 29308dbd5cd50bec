#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/hostobject.h"
#include "host/hostsettings.h"
#include "host/standinhost.h"

namespace {

// A file in the test's working folder, removed at the end.
struct STempFile {
  std::string sPath;
  STempFile(const char* pszName, const std::string& sContent, mode_t mode) : sPath(pszName) {
    std::ofstream(sPath) << sContent;
    chmod(sPath.c_str(), mode);
  }
  ~STempFile() { unlink(sPath.c_str()); }
};

}  // namespace

TEST(HostSettings, ProgramThenEnvironmentThenFile) {
  STempFile file("settings-order.conf",
                 "# comment\nWS_TEST_A = from file\nWS_TEST_B=from file\nWS_TEST_C=from file\nbroken line\n",
                 0600);
  NHost::CHostSettings settings;
  ASSERT_TRUE(settings.bLoadFile(file.sPath));
  setenv("WS_TEST_B", "from environment", 1);
  setenv("WS_TEST_C", "from environment", 1);
  settings.Set("WS_TEST_C", "from program");
  EXPECT_EQ(settings.sGet("WS_TEST_A"), "from file");
  EXPECT_EQ(settings.sGet("WS_TEST_B"), "from environment");
  EXPECT_EQ(settings.sGet("WS_TEST_C"), "from program");
  EXPECT_FALSE(settings.oGet("WS_TEST_UNSET").has_value());
  settings.SetUseEnvironment(false);
  EXPECT_EQ(settings.sGet("WS_TEST_B"), "from file");
  unsetenv("WS_TEST_B");
  unsetenv("WS_TEST_C");
}

TEST(HostSettings, NumbersAreDecimalOrZero) {
  NHost::CHostSettings settings;
  settings.SetUseEnvironment(false);
  settings.Set("N1", "15");
  settings.Set("N2", "15 minutes");
  settings.Set("N3", "");
  EXPECT_EQ(settings.dwGet("N1"), 15u);
  EXPECT_EQ(settings.dwGet("N2"), 0u);
  EXPECT_EQ(settings.dwGet("N3"), 0u);
  EXPECT_EQ(settings.dwGet("N4"), 0u);
}

// A key in a file others may read is not a secret any more: it is refused.
TEST(HostSettings, SecretsOnlyFromPrivateFiles) {
  const std::string sContent = "GOOGLE_BUILTIN_APIKEY=abc\nWEBSERVICE_TIMEOUT=3\n";
  NHost::CHostSettings settings;
  settings.SetUseEnvironment(false);
  {
    STempFile open("settings-open.conf", sContent, 0644);
    ASSERT_TRUE(settings.bLoadFile(open.sPath));
    EXPECT_FALSE(settings.oGet("GOOGLE_BUILTIN_APIKEY").has_value());
    EXPECT_EQ(settings.dwGet("WEBSERVICE_TIMEOUT"), 3u);
  }
  STempFile closed("settings-private.conf", sContent, 0600);
  ASSERT_TRUE(settings.bLoadFile(closed.sPath));
  EXPECT_EQ(settings.sGet("GOOGLE_BUILTIN_APIKEY"), "abc");
  EXPECT_FALSE(settings.bLoadFile("no-such-settings.conf"));
}

TEST(HostObject, AnswersSettingsAndLanguage) {
  NHost::CStandInHost host;
  host.Settings().Set("CLIENTWEBSERVICE_LOG", "logs/ws.log");
  host.Settings().Set("WEBSERVICE_TIMEOUT", "2");
  IHostObject* p = host.pNewHostObject();
  std::string s = "stale";
  p->vGetSettingText(&s, "CLIENTWEBSERVICE_LOG");
  EXPECT_EQ(s, "logs/ws.log");
  p->vGetSettingText(&s, "NO_SUCH_SETTING_FOR_TESTS");
  EXPECT_EQ(s, "");
  EXPECT_EQ(p->dwGetSetting("WEBSERVICE_TIMEOUT"), 2u);
  EXPECT_EQ(p->nGetLanguage(), 0x040Cu);
  EXPECT_EQ(p->pGetHostServices(), &host);
  EXPECT_EQ(p->nAddRef(), 2u);
  EXPECT_EQ(p->nRelease(), 1u);
  EXPECT_EQ(p->nRelease(), 0u);
}
