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
  // The ofstream is a temporary that closes at the end of its statement, so the content is flushed
  // to disk before chmod runs and before any load reads it.
  STempFile(const char* pszName, const std::string& sContent, mode_t mode) : sPath(pszName) {
    std::ofstream(sPath) << sContent;
    chmod(sPath.c_str(), mode);
  }
  // Runs when the test scope ends, even after a failed ASSERT returns early, so the working folder
  // keeps no stray files.
  ~STempFile() { unlink(sPath.c_str()); }
};

}  // namespace

TEST(HostSettings, ProgramThenEnvironmentThenFile) {
  STempFile file("settings-order.conf",
                 "# comment\n\nWS_TEST_A = from file\nWS_TEST_B=from file\nWS_TEST_C=from file\n", 0600);
  NHost::CHostSettings settings;
  ASSERT_TRUE(settings.bLoadFile(file.sPath));
  // The environment is changed after the file was loaded, so the environment wins at lookup time,
  // not when the file is read.
  setenv("WS_TEST_B", "from environment", 1);
  setenv("WS_TEST_C", "from environment", 1);
  // Traced: A is only in the file; B is in the file and the environment, and the environment wins;
  // C is in all three, and the program's value wins.
  settings.Set("WS_TEST_C", "from program");
  EXPECT_EQ(settings.sGet("WS_TEST_A"), "from file");
  EXPECT_EQ(settings.sGet("WS_TEST_B"), "from environment");
  EXPECT_EQ(settings.sGet("WS_TEST_C"), "from program");
  // A key found nowhere gives an empty optional, not an empty string.
  EXPECT_FALSE(settings.oGet("WS_TEST_UNSET").has_value());
  // With the environment off, B falls back to the file's value, so the environment only hid the
  // file value and did not replace it.
  settings.SetUseEnvironment(false);
  EXPECT_EQ(settings.sGet("WS_TEST_B"), "from file");
  // setenv changes the whole process, so both variables are removed to keep later tests in the
  // same run unaffected.
  unsetenv("WS_TEST_B");
  unsetenv("WS_TEST_C");
}

// A stray line or a binary file is a mistake the user hears of, with its place.
TEST(HostSettings, WhatIsNoSettingIsRefused) {
  // nSize counts embedded NUL bytes that a const char* alone would cut off, and pszWhere is the
  // ':line:' text the error must contain.
  const struct {
    const char* pszContent;
    std::size_t nSize;
    const char* pszWhere;
  } kCases[] = {
      {"WS_A=1\nbroken line\n", 19, ":2:"},
      {"=no name\n", 9, ":1:"},
      {"WS A=1\n", 7, ":1:"},
      {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16, ":1:"},
      {"WS_A=1\nWS_B=x\0y\n", 17, ":2:"},
  };
  for (const auto& c : kCases) {
    STempFile file("settings-bad.conf", std::string(c.pszContent, c.nSize), 0600);
    NHost::CHostSettings settings;
    std::string sError;
    EXPECT_FALSE(settings.bLoadFile(file.sPath, &sError)) << c.pszContent;
    // The error names the file and line together, for example 'settings-bad.conf:2:' for the stray
    // second line of the first case.
    EXPECT_NE(sError.find(std::string("settings-bad.conf") + c.pszWhere), std::string::npos) << sError;
  }
}

TEST(HostSettings, NumbersAreDecimalOrZero) {
  NHost::CHostSettings settings;
  settings.SetUseEnvironment(false);
  settings.Set("N1", "15");
  // Only a whole decimal string counts, so '15 minutes' is not read as 15. Empty and missing keys
  // also give 0, so 0 cannot tell absent from zero.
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
    // Mode 0644 lets others read the file. The load still succeeds and the timeout is taken, but
    // the key is left out.
    STempFile open("settings-open.conf", sContent, 0644);
    ASSERT_TRUE(settings.bLoadFile(open.sPath));
    EXPECT_FALSE(settings.oGet("GOOGLE_BUILTIN_APIKEY").has_value());
    EXPECT_EQ(settings.dwGet("WEBSERVICE_TIMEOUT"), 3u);
  }
  // Loading a second file into the same store adds its keys, and this 0600 copy supplies the key.
  STempFile closed("settings-private.conf", sContent, 0600);
  ASSERT_TRUE(settings.bLoadFile(closed.sPath));
  EXPECT_EQ(settings.sGet("GOOGLE_BUILTIN_APIKEY"), "abc");
  // A file that does not exist makes bLoadFile return false.
  EXPECT_FALSE(settings.bLoadFile("no-such-settings.conf"));
}

TEST(HostObject, AnswersSettingsAndLanguage) {
  NHost::CStandInHost host;
  host.Settings().Set("CLIENTWEBSERVICE_LOG", "logs/ws.log");
  host.Settings().Set("WEBSERVICE_TIMEOUT", "2");
  IHostObject* p = host.pNewHostObject();
  // s starts non-empty, so the unknown-key call shows the output is overwritten with an empty
  // string rather than left as it was.
  std::string s = "stale";
  p->vGetSettingText(&s, "CLIENTWEBSERVICE_LOG");
  EXPECT_EQ(s, "logs/ws.log");
  p->vGetSettingText(&s, "NO_SUCH_SETTING_FOR_TESTS");
  EXPECT_EQ(s, "");
  EXPECT_EQ(p->dwGetSetting("WEBSERVICE_TIMEOUT"), 2u);
  EXPECT_EQ(p->nGetLanguage(), 0x040Cu);
  EXPECT_EQ(p->pGetHostServices(), &host);
  // pNewHostObject hands the object out with one reference. AddRef makes it 2, and the two
  // Releases bring it back to 0.
  EXPECT_EQ(p->nAddRef(), 2u);
  EXPECT_EQ(p->nRelease(), 1u);
  EXPECT_EQ(p->nRelease(), 0u);
}

// The call record of a long-running host stays bounded and keeps the latest calls.
TEST(StandInHost, CallRecordStaysBounded) {
  NHost::CStandInHost host;
  // Drops whatever the host recorded before, so only the calls below count.
  host.ClearCalls();
  const std::size_t nMax = NHost::CStandInHost::kMaxRecordedCalls;
  // Five times the cap of one call kind, then one other call. The size bounds let trimming happen
  // in batches anywhere between the cap and twice it, as long as the newest call is last.
  for (std::size_t i = 0; i < 5 * nMax; ++i) host.nRequestCounter();
  host.nCurrentLanguage();
  std::vector<std::uint32_t> aCalls = host.aCalls();
  EXPECT_GE(aCalls.size(), nMax);
  EXPECT_LE(aCalls.size(), 2 * nMax);
  EXPECT_EQ(aCalls.back(), NHost::kCallCurrentLanguage);
}
