/*
 * Checks the host bridge's message texts through the scoped test host. A message number becomes
 * its string-table text with the inserts filled, and with no host only '#' and the number. The
 * scoped host is installed for its lifetime and removed when it is destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "hostbridge/hostbridge.h"
#include "tests/support/scopedhost.h"

// The fixture other suites use: real French texts, inserts filled by the host.
TEST(ScopedHost, MessagesComeFromTheStringTable) {
  EXPECT_EQ(NHostBridge::sMessageText(7002), "#7002");  // no host: the bare number
  {
    NTestSupport::CScopedHost host;
    EXPECT_EQ(NHostBridge::sMessageText(7002), "Version du module trop ancienne");
    EXPECT_EQ(NHostBridge::sMessageText(7005, "35", "WEBSERVICE"),
              "Type d'objet 35 non pris en charge par le module WEBSERVICE.");
    CHostVariant v1 = CHostVariant::FromInt64(64), v2("WEBSERVICE");
    EXPECT_EQ(NHostBridge::sMessage(7005, &v1, &v2),
              "Type d'objet 64 non pris en charge par le module WEBSERVICE.");
    // Message 7006 puts its cause after two CRLF pairs.
    EXPECT_EQ(NHostBridge::sMessageText(7006, "x"), "Erreur du module WEBSERVICE.\r\n\r\nCause : x");
    CHostVariant vError;
    NHostBridge::SetErrorMessage(vError, 0x2800001, 7002);
    EXPECT_EQ(vError.dwErrorCode(), 0x2800001u);
    EXPECT_EQ(vError.sErrorMessage(), "Version du module trop ancienne");
    EXPECT_EQ(NHostBridge::sHostLabel(), "QUIRN 11.0.0");
    EXPECT_EQ(NHostBridge::pHostServices(), &host.Host());
  }
  EXPECT_EQ(NHostBridge::pHostServices(), nullptr);
  EXPECT_EQ(NHostBridge::sMessageText(7002), "#7002");
}

TEST(ScopedHost, UnknownNumbersStillSaySomething) {
  NTestSupport::CScopedHost host;
  // An unknown number still gives text that holds the number and its insert.
  std::string s = NHostBridge::sMessageText(6999, "a");
  EXPECT_NE(s.find("6999"), std::string::npos);
  EXPECT_NE(s.find("a"), std::string::npos);
}

TEST(ScopedHost, HostObjectCarriesSettings) {
  NTestSupport::CScopedHost host;
  host.SetSetting("WEBSERVICE_TIMEOUT", "4");
  EXPECT_EQ(host.pHostObject()->dwGetSetting("WEBSERVICE_TIMEOUT"), 4u);
}
