// OAuth 2 pieces that need no provider: the provider classification, the
// completion from protected settings, the result page, the token store file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "auth/oauth2.h"
#include "auth/oauth2page.h"
#include "auth/oauth2redirect.h"
#include "http/httpanswer.h"
#include "http/httpheader.h"
#include "http/httprequest.h"
#include "tests/support/scopedhost.h"

namespace NWWW {
namespace {

TEST(OAuth2Providers, ClassifiedOnTheExactHostOrItsSubDomains) {
  const struct {
    const char* pszBase;
    EOAuthProvider e;
    const char* pszDomain;
  } kCases[] = {
      {"https://www.googleapis.com/", kProviderGoogleApis, "googleapis.com"},
      {"https://calendar.googleapis.com:443", kProviderGoogleApis, "googleapis.com"},
      {"gmail.com", kProviderGoogleMail, "gmail.com"},
      {"imap.gmail.com", kProviderGoogleMail, "gmail.com"},
      {"outlook.office365.com", kProviderMicrosoftMail, "outlook.office365.com"},
      {"https://graph.microsoft.com/", kProviderMicrosoft, "microsoft.com"},
      {"https://api.example.co.uk/", kProviderGeneric, "co.uk"},  // the last two labels, as before
      {"http://api.example.org/", kProviderGeneric, ""},          // settings only for https
      // Look-alikes name another host: no preset, so no token for it.
      {"https://x.example#.googleapis.com/", kProviderGeneric, "x.example"},
      {"https://googleapis.com.evil.example/", kProviderGeneric, "evil.example"},
      {"outlook.office365.com.evil.example", kProviderGeneric, ""},
      {"https://notgmail.com/", kProviderGeneric, "notgmail.com"},
      {"http://www.googleapis.com/", kProviderGeneric, ""},
  };
  // The domain check passes the classifier's own result into sSettingsDomain, so a wrong
  // classification also shows as a wrong domain. The base text is streamed into each expectation
  // so that a failing row names itself.
  for (const auto& c : kCases) {
    EXPECT_EQ(eClassifyProvider(c.pszBase), c.e) << c.pszBase;
    EXPECT_EQ(sSettingsDomain(eClassifyProvider(c.pszBase), c.pszBase), c.pszDomain) << c.pszBase;
  }
}

TEST(OAuth2Providers, TrustedEndpoints) {
  for (const char* psz :
       {"https://idp.example/token", "http://127.0.0.1:9/t", "http://localhost/t", "http://[::1]:8/t"})
    EXPECT_TRUE(bIsTrustedEndpoint(psz)) << psz;
  for (const char* psz : {"http://idp.example/token", "ftp://127.0.0.1/", "javascript:alert(1)", ""})
    EXPECT_FALSE(bIsTrustedEndpoint(psz)) << psz;
}

// A generic https server completes its parameters from the protected store
// opened with the deployment key; an http endpoint there is refused.
TEST(OAuth2Completion, FromProtectedSettings) {
  NTestSupport::CScopedHost host;
  host.SetSetting("OAUTH2_PROTECTED_SETTINGS_KEY", "store-key");
  host.SetSetting("QUIRN_PROTECTED_SETTINGS_KEY", "store-key");
  // Entries go under the section "oauth2" and the domain "example.org". That is the domain
  // sSettingsDomain gives for the https base api.example.org used below: its last two labels.
  auto& store = host.Host().ProtectedSettings();
  store.bSet("oauth2", "example.org", "clientid", "id-from-store");
  store.bSet("oauth2", "example.org", "clientsecret", "secret-from-store");
  store.bSet("oauth2", "example.org", "authuri", "https://login.example.org/authorize");
  store.bSet("oauth2", "example.org", "tokenuri", "http://login.example.org/token");
  store.bSet("oauth2", "example.org", "scope", "api");
  // The object gets an empty user and password, so the id and secret can only come from the store.
  // Passing empty SOAuthParameters next leaves every endpoint, scope and grant type to be filled
  // in.
  CAuthentificationOAuth2 o(&host.Host(), host.pHostObject(), "", "", "https://api.example.org:443", {});
  o.SetOAuthParameters(SOAuthParameters());
  EXPECT_EQ(o.sUser(), "id-from-store");
  EXPECT_EQ(o.sPassword(), "secret-from-store");
  EXPECT_EQ(o.Parameters().sAuthorizationEndpoint, "https://login.example.org/authorize");
  // The stored tokenuri is http, so it is expected to be dropped rather than copied, while the
  // https authorize endpoint from the same store is kept.
  EXPECT_EQ(o.Parameters().sTokenEndpoint, "");
  ASSERT_EQ(o.Parameters().aScopes.size(), 1u);
  EXPECT_EQ(o.Parameters().aScopes[0], "api");
  // Once the store has filled the object, it is expected to report kOAuthOptFromPresets. The grant
  // type "authorization_code" and an interaction time-out of 300 are expected when nothing else
  // sets them.
  EXPECT_TRUE(o.bOption(kOAuthOptFromPresets));
  EXPECT_EQ(o.Parameters().sGrantType, "authorization_code");
  EXPECT_EQ(o.Parameters().nInteractionTimeout, 300u);
  // Another key opens nothing: only what the object had.
  host.SetSetting("OAUTH2_PROTECTED_SETTINGS_KEY", "wrong");
  // Only OAUTH2_PROTECTED_SETTINGS_KEY changed, and QUIRN_PROTECTED_SETTINGS_KEY still holds the
  // first key. The store is still expected to stay shut: the given "own-id" is kept and nothing is
  // added.
  CAuthentificationOAuth2 o2(&host.Host(), host.pHostObject(), "own-id", "", "https://api.example.org:443",
                             {});
  o2.SetOAuthParameters(SOAuthParameters());
  EXPECT_EQ(o2.sUser(), "own-id");
  EXPECT_EQ(o2.sPassword(), "");
  EXPECT_EQ(o2.Parameters().sAuthorizationEndpoint, "");
}

TEST(OAuth2Completion, PresetSecretsAreDeploymentSettings) {
  NTestSupport::CScopedHost host;
  SOAuthParameters params;
  params.sAuthorizationEndpoint = "https://accounts.example/auth";  // both endpoints: no discovery
  params.sTokenEndpoint = "https://accounts.example/token";
  CAuthentificationOAuth2 bare(&host.Host(), host.pHostObject(), "", "", "imap.gmail.com", {});
  bare.SetOAuthParameters(params);
  EXPECT_EQ(bare.sUser(), "");  // nothing built in
  // The gmail preset's client id and secret come from these deployment settings alone. That is why
  // a fresh object o is built after setting them and completed with the same params.
  host.SetSetting("OAUTH2_GOOGLE_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
  host.SetSetting("OAUTH2_GOOGLE_CLIENT_SECRET", "google-secret");
  CAuthentificationOAuth2 o(&host.Host(), host.pHostObject(), "", "", "imap.gmail.com", {});
  o.SetOAuthParameters(params);
  EXPECT_EQ(o.sUser(), "1234-abc.apps.googleusercontent.com");
  EXPECT_EQ(o.sPassword(), "google-secret");
  // The preset replaces the empty scope list with the single mail scope.
  ASSERT_EQ(o.Parameters().aScopes.size(), 1u);
  EXPECT_EQ(o.Parameters().aScopes[0], "https://mail.google.com/");
  // Microsoft's mail preset answers on localhost and sends no secret.
  CAuthentificationOAuth2 ms(&host.Host(), host.pHostObject(), "id", "s", "outlook.office365.com", {});
  ms.SetOAuthParameters(params);
  EXPECT_TRUE(ms.bOption(kOAuthOptLocalhost));
  EXPECT_TRUE(ms.bOption(kOAuthOptNoClientSecret));
  // rfind at position 0 checks that the scope text begins with "offline_access " followed by
  // further scopes.
  EXPECT_EQ(ms.sScopesText().rfind("offline_access ", 0), 0u);
}

// Option "1" is the object path and option "6" the token path. The storage path joins them with
// exactly one slash between, so "/data/" with "token" gives "/data/token". With an empty object
// path and no token path the result is "/access_token".
TEST(OAuth2Completion, StoragePathJoinsTheTwoJsonPaths) {
  const struct {
    const char* pszObject;
    const char* pszToken;  // null: not set
    const char* pszExpected;
  } kCases[] = {{"", nullptr, "/access_token"},
                {"/data/", "/token", "/data/token"},
                {"/data", "/token", "/data/token"},
                {"/data/", "token", "/data/token"}};
  for (const auto& c : kCases) {
    TOAuthOptionTexts options = {{"1", c.pszObject}};
    if (c.pszToken) options["6"] = c.pszToken;
    CAuthentificationOAuth2 o(nullptr, nullptr, "id", "s", "https://h/", options);
    o.SetOAuthParameters(SOAuthParameters());
    EXPECT_EQ(o.sStoragePath(), c.pszExpected);
  }
}

// sResultPage(success, message) is expected to fill a template. A success page gets the
// self-closing onload, the success alert and a fixed heading. A failure page gets no onload and
// the danger alert. The message is HTML-escaped, and neither page may load anything from another
// place.
TEST(OAuth2Page, TemplateFilledAndEscapedWithoutThirdPartyContent) {
  NTestSupport::CScopedHost host;
  const std::string sOk = sResultPage(true, "fine");
  EXPECT_NE(sOk.find("onload=\"self.close()\""), std::string::npos);
  EXPECT_NE(sOk.find("alert alert-success"), std::string::npos);
  EXPECT_NE(sOk.find("<h4 class=\"alert-heading\">Merci</h4>"), std::string::npos);
  EXPECT_NE(sOk.find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  // The failure message holds markup, quotes, an ampersand and a template placeholder. The escaped
  // form shows that each is escaped and that the placeholder inside the message is not filled
  // again.
  const std::string sBad = sResultPage(false, "<script>\"x\" & {{ ANNEE }}</script>");
  EXPECT_EQ(sBad.find("onload"), std::string::npos);
  EXPECT_NE(sBad.find("alert alert-danger"), std::string::npos);
  EXPECT_NE(sBad.find("&lt;script&gt;&quot;x&quot; &amp; {{ ANNEE }}&lt;/script&gt;"), std::string::npos);
  for (const std::string* p : {&sOk, &sBad}) {
    // The first "{{" must be the one inside the escaped message. In sOk both finds give npos. In
    // sBad, any template placeholder left unfilled would come earlier and fail the check.
    EXPECT_EQ(p->find("{{"), p->find("{{ ANNEE }}&lt;"));  // no placeholder left but the escaped text
    EXPECT_EQ(p->find("<link"), std::string::npos);
    EXPECT_EQ(p->find("<script"), std::string::npos);
    EXPECT_EQ(p->find("https://"), std::string::npos);
  }
}

// A plain connect to a numeric address; bBindOnly: can a socket be bound there.
bool bReach(const char* pszAddress, std::uint32_t nPort, bool bBindOnly = false) {
  // An address containing a colon is taken as IPv6, anything else as IPv4. inet_pton fills the
  // matching sockaddr inside the storage, and nLen is set to that structure's size.
  const bool bV6 = std::string(pszAddress).find(':') != std::string::npos;
  sockaddr_storage ss{};
  socklen_t nLen;
  if (bV6) {
    auto* p = reinterpret_cast<sockaddr_in6*>(&ss);
    p->sin6_family = AF_INET6;
    p->sin6_port = htons(static_cast<std::uint16_t>(nPort));
    inet_pton(AF_INET6, pszAddress, &p->sin6_addr);
    nLen = sizeof *p;
  } else {
    auto* p = reinterpret_cast<sockaddr_in*>(&ss);
    p->sin_family = AF_INET;
    p->sin_port = htons(static_cast<std::uint16_t>(nPort));
    inet_pton(AF_INET, pszAddress, &p->sin_addr);
    nLen = sizeof *p;
  }
  int fd = socket(ss.ss_family, SOCK_STREAM, 0);
  // A connect succeeds only when something listens on that address and port. A bind to port 0
  // succeeds whenever the address exists locally. The socket is closed either way, so each probe
  // leaves nothing open.
  bool bOk = bBindOnly ? bind(fd, reinterpret_cast<sockaddr*>(&ss), nLen) == 0
                       : connect(fd, reinterpret_cast<sockaddr*>(&ss), nLen) == 0;
  close(fd);
  return bOk;
}

TEST(OAuth2Listener, LoopbackOnlyWithIPv6ForLocalhostAndClosedAfter) {
  // This probe runs before any lease, so the ::1 expectation below is made only where ::1 can be
  // bound at all.
  const bool bHasIPv6 = bReach("::1", 0, true);
  std::string sError;
  std::uint32_t nPort = 0;
  {
    CRedirectLease lease;
    ASSERT_TRUE(lease.bOpen(0, false, sError)) << sError;
    nPort = lease.nPort();
    EXPECT_TRUE(bReach("127.0.0.1", nPort));
    EXPECT_FALSE(bReach("::1", nPort));
  }
  // The lease has been destroyed by now, so a connect to its port must fail.
  EXPECT_FALSE(bReach("127.0.0.1", nPort));
  {
    CRedirectLease lease;
    ASSERT_TRUE(lease.bOpen(0, true, sError)) << sError;
    nPort = lease.nPort();
    EXPECT_TRUE(bReach("127.0.0.1", nPort));
    if (bHasIPv6) {
      EXPECT_TRUE(bReach("::1", nPort));
    }
  }
  EXPECT_FALSE(bReach("127.0.0.1", nPort));
  EXPECT_FALSE(bReach("::1", nPort));
}

// The store folder is unique to the process under the gtest temp dir. A first host stores a
// refresh token and an access token for key and is destroyed. The "tokens" file is then checked,
// and a second host on the same folder must load both tokens back.
TEST(OAuth2TokenStore, FileIsPrivateAndTokensSurviveARestart) {
  NHost::SStandInHostConfig config;
  config.sStoreFolder = ::testing::TempDir() + "oauth-store-" + std::to_string(getpid());
  STokenKey key;
  key.pszTokenEndpoint = "https://idp/token";
  key.pszScopes = "a b";
  key.pszClientId = "id";
  key.pszStoragePath = "/access_token";
  {
    NTestSupport::CScopedHost host(config);
    // The tab inside the refresh value must come back unchanged after the reload.
    ASSERT_TRUE(host.Host().Tokens().bStoreRefreshToken(nullptr, key, "refresh\tvalue"));
    ASSERT_TRUE(host.Host().Tokens().bStoreAccessToken(nullptr, key, "access", "Bearer", 3600));
  }
  struct stat st {};
  ASSERT_EQ(stat((config.sStoreFolder + "/tokens").c_str(), &st), 0);
  // Only the permission bits are compared: owner read and write, nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  NTestSupport::CScopedHost host(config);
  std::string sToken, sType;
  std::int64_t nExpires = 0;
  ASSERT_TRUE(host.Host().Tokens().bLoadAccessToken(nullptr, key, &sToken, &sType, &nExpires));
  EXPECT_EQ(sToken, "access");
  ASSERT_TRUE(host.Host().Tokens().bLoadRefreshToken(nullptr, key, &sToken));
  EXPECT_EQ(sToken, "refresh\tvalue");
  // nForget with this token endpoint and an empty second argument is expected to report 1, even
  // though both an access token and a refresh token were stored for the key. After it, the refresh
  // token is no longer found.
  EXPECT_EQ(host.Host().Tokens().nForget("https://idp/token", ""), 1u);
  EXPECT_FALSE(host.Host().Tokens().bLoadRefreshToken(nullptr, key, &sToken));
  std::filesystem::remove_all(config.sStoreFolder);
}

}  // namespace
}  // namespace NWWW

namespace NWWW {
namespace {

// Builds a whole HTTP/1.1 answer with the given status, content type and exact Content-Length,
// then parses it. nParse must return 0; if it does not, its error text is shown.
NHTTP::CHTTPAnswer Answer(const std::string& sStatus, const std::string& sType, const std::string& sBody) {
  NHTTP::CHTTPAnswer a;
  std::string s = "HTTP/1.1 " + sStatus + "\r\nContent-Type: " + sType +
                  "\r\nContent-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody;
  EXPECT_EQ(a.nParse(s), 0u) << a.sError();
  return a;
}

// Option "1" is the object path, "5" a prefix and "6" a token path. For example, "/data" with
// "v1:" reads {"data":{"access_token":"a3"}} as "v1:a3". The token path "/jwt" takes "a4" over the
// "opaque" access_token. A form body's "a%2F2" is decoded to "a/2".
TEST(OAuth2TokenAnswer, FormsAndPathsAndFailures) {
  NTestSupport::CScopedHost host;
  const struct {
    const char* pszName;
    TOAuthOptionTexts options;
    const char* pszStatus;
    const char* pszType;
    const char* pszBody;
    int nResult;
    const char* pszToken;    // when 1
    const char* pszMessage;  // when -1: in the message
  } kCases[] = {
      {"JSON",
       {},
       "200 OK",
       "application/json",
       R"({"access_token":"a1","token_type":"Bearer","expires_in":60,"refresh_token":"r"})",
       1,
       "a1",
       ""},
      {"form",
       {},
       "200 OK",
       "application/x-www-form-urlencoded",
       "access_token=a%2F2&token_type=Bearer",
       1,
       "a/2",
       ""},
      {"object path and prefix",
       {{"1", "/data"}, {"5", "v1:"}},
       "200 OK",
       "application/json",
       R"({"data":{"access_token":"a3"}})",
       1,
       "v1:a3",
       ""},
      {"token path",
       {{"1", "/data/"}, {"6", "/jwt"}},
       "200 OK",
       "application/json",
       R"({"data":{"access_token":"opaque","jwt":"a4"}})",
       1,
       "a4",
       ""},
      {"no access token",
       {},
       "200 OK",
       "application/json",
       R"({"token_type":"Bearer"})",
       -1,
       "",
       "jeton d'acc"},
      {"HTML", {}, "200 OK", "text/html", "<p>access_token=secret-1</p>", -1, "", "text/html non support"},
      {"malformed", {}, "200 OK", "application/json", R"({"access_token":"secret-2",)", -1, "", "mal form"},
      {"refused",
       {},
       "400 Bad Request",
       "application/json",
       R"({"error":"invalid_grant","error_description":"code used","code":"secret-3"})",
       -1,
       "",
       "code used"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszName);
    CAuthentificationOAuth2 o(nullptr, nullptr, "id", "s", "https://h/", c.options);
    o.SetOAuthParameters(SOAuthParameters());
    // A result of 1 must give the expected access token. A result of -1 must put the expected part
    // of the message in the error text. Every failing body hides its sensitive values as
    // "secret-…", and none of them may reach the error.
    EXPECT_EQ(o.nReadTokenAnswer(Answer(c.pszStatus, c.pszType, c.pszBody)), c.nResult) << o.Error().sText;
    if (c.nResult == 1) {
      EXPECT_EQ(o.sAccessToken(), c.pszToken);
      continue;
    }
    EXPECT_NE(o.Error().sText.find(c.pszMessage), std::string::npos) << o.Error().sText;
    EXPECT_EQ(o.Error().sText.find("secret-"), std::string::npos) << o.Error().sText;
  }
}

// The token type "MAC" is expected as the scheme word of the Authorization header. Option "2" set
// to "access_token" moves the token into the query, and no header is added.
TEST(OAuth2TokenAnswer, BearerHeaderOrQueryParameter) {
  CAuthentificationOAuth2 o(nullptr, nullptr, "id", "s", "https://h/", {});
  o.SetOAuthParameters(SOAuthParameters());
  ASSERT_EQ(
      o.nReadTokenAnswer(Answer("200 OK", "application/json", R"({"access_token":"t","token_type":"MAC"})")),
      1);
  NHTTP::CHTTPRequest r;
  ASSERT_TRUE(r.bSetTarget("https://h/x"));
  ASSERT_TRUE(o.bAddBearer(r));
  EXPECT_EQ(r.pGetHeader(NHTTP::kHdrAuthorization)->sValueText(0), "MAC t");
  CAuthentificationOAuth2 q(nullptr, nullptr, "id", "s", "https://h/", {{"2", "access_token"}});
  q.SetOAuthParameters(SOAuthParameters());
  ASSERT_EQ(q.nReadTokenAnswer(Answer("200 OK", "application/json", R"({"access_token":"t2"})")), 1);
  NHTTP::CHTTPRequest r2;
  ASSERT_TRUE(r2.bSetTarget("https://h/x"));
  ASSERT_TRUE(q.bAddBearer(r2));
  EXPECT_EQ(r2.pGetHeader(NHTTP::kHdrAuthorization), nullptr);
  EXPECT_EQ(r2.sQueryText(), "access_token=t2");
  // A token that would break the header line is refused.
  CAuthentificationOAuth2 bad(nullptr, nullptr, "id", "s", "https://h/", {});
  bad.SetOAuthParameters(SOAuthParameters());
  // The JSON escapes put a real CR LF inside the token. nReadTokenAnswer still accepts it, but
  // bAddBearer must then refuse to add it to r.
  ASSERT_EQ(bad.nReadTokenAnswer(Answer("200 OK", "application/json", R"({"access_token":"a\r\nX: 1"})")), 1);
  EXPECT_FALSE(bad.bAddBearer(r));
}

}  // namespace
}  // namespace NWWW
