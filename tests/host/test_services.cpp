#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>

#include "host/hoststores.h"
#include "host/standinhost.h"
#include "host/urlopener.h"

TEST(StandInHost, ContextRegionalSettingsAndCounter) {
  NHost::SStandInHostConfig config;
  config.dwRequestIdSeed = 77;
  NHost::CStandInHost host(config);
  IHostContext* pContext = host.pGetCurrentContext();
  ASSERT_NE(pContext, nullptr);
  EXPECT_EQ(pContext->dwRequestIdSeed(), 77u);
  IRegionalSettings* pRegional = pContext->pGetRegionalSettings();
  ASSERT_NE(pRegional, nullptr);
  EXPECT_STREQ(pRegional->pszDateFormat(), "dd/MM/yyyy");
  pContext->Release();
  EXPECT_STREQ(pRegional->pszTimeFormat(), "HH:mm:ss");  // still held by us
  pRegional->Release();
  auto* pDefault =
      static_cast<IRegionalSettings*>(host.pCreateObject(kHostKindRegionalSettings, nullptr, nullptr));
  ASSERT_NE(pDefault, nullptr);
  // A regional object made without a context uses locale 0x040C.
  EXPECT_EQ(pDefault->dwLocaleId(), 0x040Cu);
  pDefault->Release();
  std::uint16_t n = host.nRequestCounter();
  // Each read advances the counter by one; the cast keeps the check right when n is 65535 and the
  // counter wraps to 0.
  EXPECT_EQ(host.nRequestCounter(), static_cast<std::uint16_t>(n + 1));
  EXPECT_EQ(host.aCalls(), (std::vector<std::uint32_t>{74, 57, 53, 53}));
}

TEST(StandInHost, OpensOnlyWebUrls) {
  struct {
    const char* pszUrl;
    bool bOk;
  } cases[] = {
      {"https://127.0.0.1:8080/authorize?x=1", true},
      {"HTTP://localhost/", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-n https://x/", false},
      {"https://x/\n--option", false},
      {"https://", false},
  };
  NHost::CStandInHost host;
  std::vector<std::string> aOpened;
  host.SetUrlOpener([&](const std::string& s) {
    aOpened.push_back(s);
    return true;
  });
  // Only the two http(s) URLs with a host reach the opener. Other schemes, a leading option, an
  // embedded newline and an empty host are refused.
  for (const auto& c : cases) EXPECT_EQ(host.bOpenUrl(c.pszUrl), c.bOk) << c.pszUrl;
  EXPECT_EQ(aOpened.size(), 2u);
}

// The configured opener gets its fixed arguments and then the URL as one
// argument: shell syntax in the URL stays text.
TEST(StandInHost, ConfiguredOpenerGetsTheUrlAsOneArgument) {
  const std::string sScript = "./fake-browser.sh", sOut = "fake-browser.out";
  unlink(sOut.c_str());
  {
    std::ofstream out(sScript);
    // The script prints its argument count and first two arguments. It writes to a temporary file
    // and then renames it, so the reader never sees a half-written line.
    out << "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$2\" > " << sOut << ".tmp && mv " << sOut << ".tmp "
        << sOut << "\n";
  }
  chmod(sScript.c_str(), 0700);
  NHost::CStandInHost host;
  // The script receives 2 arguments, so the setting splits into the program and one fixed argument
  // despite the double space.
  host.Settings().Set("QUIRN_BROWSER", sScript + "  --new-window");
  const std::string sUrl = "https://127.0.0.1/cb?a=1;touch opener-was-a-shell&b=$(id)";
  ASSERT_TRUE(host.bOpenUrl(sUrl.c_str()));
  std::string sSeen;
  // The opener may return before the script runs, so this polls up to 100 times at 50 ms, about 5
  // s in all.
  for (int i = 0; i < 100 && sSeen.empty(); ++i) {
    usleep(50 * 1000);
    std::ifstream in(sOut);
    std::getline(in, sSeen);
  }
  EXPECT_EQ(sSeen, "2|--new-window|" + sUrl);
  // The URL's ;touch part must not have run as a command.
  EXPECT_NE(access("opener-was-a-shell", F_OK), 0);
  host.Settings().Set("QUIRN_BROWSER", "no-such-browser-program");
  EXPECT_FALSE(host.bOpenUrl("https://127.0.0.1/"));
  unlink(sScript.c_str());
  unlink(sOut.c_str());
}

TEST(StandInHost, FormulaEngineCompilesOrReportsTheError) {
  NHost::CStandInHost host;
  CHostVariant vError;
  IFormula* p = host.pCompileFormula("=UPPER(\"abc\")", &vError);
  ASSERT_NE(p, nullptr);
  CHostVariant vResult;
  EXPECT_TRUE(p->bEvaluate("", &vResult));
  EXPECT_EQ(vResult.sText(), "ABC");
  p->Release();
  // An incomplete formula gives null and an error in vError.
  EXPECT_EQ(host.pCompileFormula("=UPPER(", &vError), nullptr);
  EXPECT_TRUE(vError.bIsError());
}

TEST(HostStores, TokensInMemory) {
  NHost::CStandInHost host;
  auto* pStore = static_cast<IHostTokenStore*>(host.pCreateObject(kHostKindTokenStore, nullptr, nullptr));
  ASSERT_NE(pStore, nullptr);
  STokenKey key{"https://idp.example/token", "mail", "client", "a/b"};
  std::string sToken, sType;
  std::int64_t nExpires = 0;
  EXPECT_FALSE(pStore->bLoadAccessToken(nullptr, key, &sToken, &sType, &nExpires));
  // The tab in the token must round-trip. 3600 is seconds from now, stored as an absolute time
  // that is checked to within 5 s.
  EXPECT_TRUE(pStore->bStoreAccessToken(nullptr, key, "tok\tA", "Bearer", 3600));
  EXPECT_TRUE(pStore->bStoreRefreshToken(nullptr, key, "ref"));
  ASSERT_TRUE(pStore->bLoadAccessToken(nullptr, key, &sToken, &sType, &nExpires));
  EXPECT_EQ(sToken, "tok\tA");
  EXPECT_EQ(sType, "Bearer");
  EXPECT_NEAR(static_cast<double>(nExpires), static_cast<double>(std::time(nullptr) + 3600), 5);
  // A key that differs only in the client finds nothing.
  STokenKey other{"https://idp.example/token", "mail", "client2", "a/b"};
  EXPECT_FALSE(pStore->bLoadRefreshToken(nullptr, other, &sToken));
  pStore->Release();
}

TEST(HostStores, FilesAreOwnerOnlyAndSurviveTheHost) {
  const std::string sFolder = "stores-test/quirn";  // created on the first write
  STokenKey key{"https://idp.example/token", "a b", "c=d", "[p]"};
  {
    NHost::SStandInHostConfig config;
    config.sStoreFolder = sFolder;
    NHost::CStandInHost host(config);
    EXPECT_TRUE(host.Tokens().bStoreRefreshToken(nullptr, key, "refresh%value"));
    // Written by this host and read back by a second one after this one is destroyed.
    EXPECT_TRUE(host.ProtectedSettings().bSet("oauth2", "example.com", "clientsecret", "s=1"));
  }
  for (const char* pszName : {"", "/tokens", "/protected-settings"}) {
    struct stat st;
    ASSERT_EQ(stat((sFolder + pszName).c_str(), &st), 0) << pszName;
    // The folder must be 0700 and each file 0600.
    EXPECT_EQ(st.st_mode & 0777, *pszName ? 0600u : 0700u) << pszName;
  }
  {
    NHost::SStandInHostConfig config;
    config.sStoreFolder = sFolder;
    NHost::CStandInHost host(config);
    std::string sToken;
    ASSERT_TRUE(host.Tokens().bLoadRefreshToken(nullptr, key, &sToken));
    EXPECT_EQ(sToken, "refresh%value");
    auto* pStore = static_cast<IProtectedSettingsStore*>(
        host.pCreateObject(kHostKindProtectedSettings, nullptr, nullptr));
    // With no key setting, an 88-character key opens the store.
    ASSERT_TRUE(pStore->bOpen(std::string(88, 'k').c_str(), "mfa", "quirn"));
    std::map<std::string, std::string> map;
    ASSERT_TRUE(pStore->bReadSection("oauth2", "example.com", &map));
    EXPECT_EQ(map["clientsecret"], "s=1");
    EXPECT_FALSE(pStore->bReadSection("oauth2", "other.example", &map));
    pStore->Release();
  }
  // A store file others can read is not used.
  chmod((sFolder + "/tokens").c_str(), 0644);
  {
    NHost::SStandInHostConfig config;
    config.sStoreFolder = sFolder;
    NHost::CStandInHost host(config);
    std::string sToken;
    EXPECT_FALSE(host.Tokens().bLoadRefreshToken(nullptr, key, &sToken));
  }
  unlink((sFolder + "/tokens").c_str());
  unlink((sFolder + "/protected-settings").c_str());
  rmdir(sFolder.c_str());
  rmdir("stores-test");
}

TEST(HostStores, ProtectedStoreChecksItsKeyWhenOneIsSet) {
  NHost::CStandInHost host;
  host.Settings().Set("QUIRN_PROTECTED_SETTINGS_KEY", "right");
  auto* pStore =
      static_cast<IProtectedSettingsStore*>(host.pCreateObject(kHostKindProtectedSettings, nullptr, nullptr));
  // Once a key setting exists, only that exact key opens the store.
  EXPECT_FALSE(pStore->bOpen("wrong", "mfa", "quirn"));
  EXPECT_TRUE(pStore->bOpen("right", "mfa", "quirn"));
  pStore->Release();
}
