// The OAuth 2 flow end to end: the web service client against
// oauth2-mock-server (with checks on code, secret, redirect_uri, refresh
// token and PKCE), the scripted browser following the redirect to the
// loopback listener, and the token store in between.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "auth/oauth2redirect.h"
#include "tests/oauth/oauth2peer.h"
#include "webservice/clientwsrest.h"

namespace {

using NOAuthTest::SProvider;

// Each test checks that the provider is installed, gives the scripted browser a per-process log in
// gtest's temp folder and starts it in "follow" mode. Every client made by Client is released in
// TearDown.
class OAuth2Flow : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string sError;
    ASSERT_TRUE(NOAuthTest::bEnsureProvider(sError)) << sError;
    m_sLog = ::testing::TempDir() + "oauth-browser-" + std::to_string(getpid()) + ".log";
    std::remove(m_sLog.c_str());
    NOAuthTest::UseScriptedBrowser(m_host, "follow", m_sLog);
  }
  void TearDown() override {
    for (auto* p : m_aClients) p->nRelease();
    std::remove(m_sLog.c_str());
  }
  // Changes the mode only through the environment, so it applies to browsers started after the
  // call.
  void Browser(const char* pszMode) { setenv("OAUTH_BROWSER_MODE", pszMode, 1); }
  // The browser writes its log after it has read the page: wait for it.
  std::string Log(const std::string& sExpected) const {
    // Polls up to 100 times at 50 ms intervals. It returns the last content read even when it
    // never matched, so the EXPECT prints what the browser wrote.
    std::string s;
    for (int i = 0; i < 100; ++i) {
      s = NOAuthTest::sReadFile(m_sLog);
      if (s == sExpected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return s;
  }

  // The scopes " read ", "" and "write" check trimming and the dropping of empty scopes, since
  // bTokenStored looks the token up under "read write".
  SOAuthParameters Params(const std::string& sTokenPath = "/token") const {
    SOAuthParameters p;
    p.nVariant = 2;
    p.sAuthorizationEndpoint = m_provider.sBase() + "/authorize";
    p.sTokenEndpoint = m_provider.sBase() + sTokenPath;
    p.aScopes = {" read ", "", "write"};
    p.nInteractionTimeout = 20;
    return p;
  }
  // Each client is recorded for release in TearDown. The default secret is the one bStart passes
  // to the provider with --secret.
  NWebService::CClientWSRest* Client(const SOAuthParameters& params, const TOAuthOptions& options = {},
                                     const char* pszSecret = "s3cret") {
    auto* p = new NWebService::CClientWSRest(m_host.pHostObject());
    p->nAddRef();
    m_aClients.push_back(p);
    std::string sAddress = "127.0.0.1:" + std::to_string(m_provider.server.nPort());
    p->bSetServer(sAddress.c_str(), 0, false);
    p->SetAuthentication("client-1", pszSecret, kWSAuthOAuth);
    p->SetOAuthParameters(params, options);
    return p;
  }
  bool bGet(IClientWebService* p) { return p->bExecute("resource", "", TWSParameters()); }
  // True when the host's token store holds an access token under this endpoint, scope list "read
  // write", client id and storage path.
  bool bTokenStored(const SOAuthParameters& params) {
    STokenKey key;
    std::string sToken, sType;
    std::int64_t nExpires = 0;
    key.pszTokenEndpoint = params.sTokenEndpoint.c_str();
    key.pszScopes = "read write";
    key.pszClientId = "client-1";
    key.pszStoragePath = "/access_token";
    return m_host.Host().Tokens().bLoadAccessToken(nullptr, key, &sToken, &sType, &nExpires);
  }

  NTestSupport::CScopedHost m_host;
  SProvider m_provider;
  std::string m_sLog;
  std::vector<NWebService::CClientWSRest*> m_aClients;
};

TEST_F(OAuth2Flow, OneBrowserRoundTripThenStoredTokenThenRefresh) {
  // A two-unit ttl with the later 2500 ms sleep lets the token expire between the second client's
  // two requests.
  ASSERT_TRUE(m_provider.bStart({"--ttl", "2"}));
  auto* p = Client(Params());
  ASSERT_TRUE(bGet(p)) << std::hex << p->dwGetLastError() << " " << p->pszGetLastError()
                       << m_provider.sStats();
  EXPECT_EQ(p->nGetHttpStatus(), 200);
  EXPECT_EQ(Log("200 success\n"), "200 success\n");
  EXPECT_TRUE(bTokenStored(Params()));
  // A second client finds the token in the store: no browser, no token request.
  auto* p2 = Client(Params());
  ASSERT_TRUE(bGet(p2)) << p2->pszGetLastError();
  // One authorize and one code exchange in total: the second client used the stored token.
  EXPECT_EQ(m_provider.nStat("authorize"), 1);
  EXPECT_EQ(m_provider.nStat("code"), 1);
  EXPECT_EQ(m_provider.nStat("refresh"), 0);
  // Expired: the refresh token gets a new one, still without the browser.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_TRUE(bGet(p2)) << p2->pszGetLastError();
  EXPECT_EQ(m_provider.nStat("refresh"), 1);
  EXPECT_EQ(m_provider.nStat("authorize"), 1);
  EXPECT_EQ(Log("200 success\n"), "200 success\n");
  // The provider records no failed check of code, secret, redirect_uri, refresh token or PKCE.
  EXPECT_EQ(m_provider.sStats().find("\"failures\":[]") != std::string::npos, true) << m_provider.sStats();
}

TEST_F(OAuth2Flow, RefreshWithoutAccessTokenAuthorizesAgain) {
  // A refresh answer without an access token sends the client back to the browser, so authorize
  // reaches 2 and the log holds two success pages.
  ASSERT_TRUE(m_provider.bStart({"--ttl", "1", "--refresh-without-access"}));
  auto* p = Client(Params());
  ASSERT_TRUE(bGet(p)) << p->pszGetLastError();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(bGet(p)) << p->pszGetLastError();
  EXPECT_EQ(m_provider.nStat("refresh"), 1);
  EXPECT_EQ(m_provider.nStat("authorize"), 2);
  EXPECT_EQ(Log("200 success\n200 success\n"), "200 success\n200 success\n");
}

TEST_F(OAuth2Flow, NoClientSecretAndTokenInQuery) {
  ASSERT_TRUE(m_provider.bStart({"--no-secret", "--ttl", "1"}));
  TOAuthOptions options;
  // No secret is sent and the token travels in the query as access_token; secretsSeen stays 0
  // across both the code exchange and the refresh.
  options[kOAuthOptNoClientSecret].SetBool(true);
  options[kOAuthOptTokenQueryName] = CHostVariant("access_token");
  options[kOAuthOptLocalhost].SetBool(true);  // the listener answers on localhost too
  auto* p = Client(Params(), options);
  ASSERT_TRUE(bGet(p)) << p->pszGetLastError() << m_provider.sStats();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(bGet(p)) << p->pszGetLastError() << m_provider.sStats();  // a refresh without the secret
  EXPECT_EQ(m_provider.nStat("refresh"), 1);
  EXPECT_EQ(m_provider.nStat("secretsSeen"), 0);
}

TEST_F(OAuth2Flow, AuthorizeServerAlwaysAsksTheUserAndStoresTheToken) {
  ASSERT_TRUE(m_provider.bStart());
  SOAuthParameters params = Params();
  params.sAuthorizationEndpoint += "?audience=api";  // its own query stays, ours follows with "&"
  auto* p = Client(params);
  // Each call goes through the browser even when a token is stored, so authorize counts 2. The
  // stored token then serves a normal request with no third authorize.
  ASSERT_TRUE(p->bAuthorizeServer("imap.example.org")) << p->pszGetLastError();
  ASSERT_TRUE(p->bAuthorizeServer("imap.example.org")) << p->pszGetLastError();
  EXPECT_EQ(m_provider.nStat("authorize"), 2);
  EXPECT_TRUE(bTokenStored(Params()));
  ASSERT_TRUE(bGet(p)) << p->pszGetLastError();  // the stored token serves the request
  EXPECT_EQ(m_provider.nStat("authorize"), 2);
}

// Each fault ends the request with its message; no token is stored and the
// listener is closed afterwards.
TEST_F(OAuth2Flow, FaultsEndCleanly) {
  ASSERT_TRUE(m_provider.bStart());
  const struct {
    const char* pszName;
    const char* pszBrowser;
    const char* pszTokenPath;
    std::uint32_t nTimeout;
    std::uint32_t dwCode;
    const char* pszText;  // in the message
    const char* pszPage;  // the browser's log ("" when no page)
  } kCases[] = {
      {"wrong state", "wrong-state", "/token", 20, 0x462017D5, "ne correspond pas", "500 danger\n"},
      {"provider error", "error", "/token", 20, 0x462017D5, "L'utilisateur a refus", "500 danger\n"},
      {"nobody connects", "none", "/token", 2, 0x462017D4, "trop de temps", ""},
      {"HTML token answer", "follow", "/fault/html/token", 20, 0x462017D6, "text/html non support",
       "200 success\n"},
      {"malformed JSON", "follow", "/fault/badjson/token", 20, 0x462017D6, "mal form", "200 success\n"},
      {"provider refuses", "follow", "/fault/refuse/token", 20, 0x462017D6, "client refused",
       "200 success\n"},
      {"spare connection first", "idle-first", "/fault/refuse/token", 20, 0x462017D6, "client refused",
       "200 success\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    // Each case starts with no log, its own browser mode, token path, timeout and a fresh redirect
    // port, so nothing carries over from the previous case.
    std::remove(m_sLog.c_str());
    Browser(c.pszBrowser);
    SOAuthParameters params = Params(c.pszTokenPath);
    params.nInteractionTimeout = c.nTimeout;
    TOAuthOptions options;
    const int nPort = NOAuthTest::nFreePort();
    options[kOAuthOptRedirectPort] = CHostVariant(std::to_string(nPort));
    auto* p = Client(params, options);
    EXPECT_FALSE(bGet(p));
    EXPECT_EQ(p->dwGetLastError(), c.dwCode) << p->pszGetLastError();
    const std::string sMessage = p->pszGetLastError();
    EXPECT_NE(sMessage.find(c.pszText), std::string::npos) << sMessage;
    // None of these strings may appear in the message; "s3cret" is the client secret Client sets.
    for (const char* pszSecret : {"leaked", "s3cret", "not-the-state"})
      EXPECT_EQ(sMessage.find(pszSecret), std::string::npos) << sMessage;
    // Cases where no page is reached expect an empty log.
    EXPECT_EQ(Log(c.pszPage), c.pszPage);
    EXPECT_FALSE(bTokenStored(params));
    // After every fault, no shared redirect listener stays open.
    EXPECT_EQ(NWWW::CRedirectLease::nSharedListeners(), 0u);
  }
}

TEST_F(OAuth2Flow, HostWithoutBrowser) {
  ASSERT_TRUE(m_provider.bStart());
  // An opener that returns false stands for a host with no browser. The request fails with
  // 0x462017D4 before any page is opened.
  m_host.Host().SetUrlOpener([](const std::string&) { return false; });
  auto* p = Client(Params());
  EXPECT_FALSE(bGet(p));
  EXPECT_EQ(p->dwGetLastError(), 0x462017D4u);
  EXPECT_NE(std::string(p->pszGetLastError()).find("ne supporte pas"), std::string::npos);
}

// Two flows wait on one shared port: each redirect reaches the flow whose
// state it carries.
TEST_F(OAuth2Flow, SharedListenerHandsEachRedirectToItsFlow) {
  // Both clients use one redirect port and differ only in scopes. Each bGet runs in its own
  // thread, and both must succeed with one authorize each and no listener left afterwards.
  ASSERT_TRUE(m_provider.bStart());
  TOAuthOptions options;
  options[kOAuthOptRedirectPort] = CHostVariant(std::to_string(NOAuthTest::nFreePort()));
  SOAuthParameters a = Params(), b = Params();
  b.aScopes = {"other"};
  auto* pA = Client(a, options);
  auto* pB = Client(b, options);
  bool bA = false, bB = false;
  std::thread tA([&] { bA = bGet(pA); });
  std::thread tB([&] { bB = bGet(pB); });
  tA.join();
  tB.join();
  EXPECT_TRUE(bA) << pA->pszGetLastError();
  EXPECT_TRUE(bB) << pB->pszGetLastError();
  EXPECT_EQ(m_provider.nStat("authorize"), 2);
  EXPECT_EQ(NWWW::CRedirectLease::nSharedListeners(), 0u);
}

}  // namespace
