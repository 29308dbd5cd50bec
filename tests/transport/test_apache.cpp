// The transport against Apache httpd: what the server received (echo CGI),
// Basic, Digest and Bearer, redirects, cookies and body framings.
#include "hostbridge/hostbridge.h"
#include "tests/transport/webtest.h"

namespace NTransportTest {
namespace {

using namespace NHTTP;

class Apache : public CTransportTest {
 protected:
  std::string Main(const std::string& sTarget) { return Url(CWebPeers::nApache(kMain), sTarget); }
};

TEST_F(Apache, ServerReceivesTheRequestAsWritten) {
  CHTTPRequest request = Request(Main("/cgi/echo?q=a%20b&x=1"), kMethodPost);
  request.SetHeaderByName("X-Signature", "keyId=\"k\",signature=\"a/b+c==\"");
  request.nAddHeaderLines("X-Trace: 42\r\n");
  request.SetContentType(kMimeJson);
  transport.SetRequestBody(CHostVariant(std::string("{\"a\":1}")));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_EQ(answer.nStatusCode(), 200);
  EXPECT_EQ(Echoed(answer, "METHOD"), "METHOD POST");
  EXPECT_EQ(Echoed(answer, "TARGET"), "TARGET /cgi/echo?q=a%20b&x=1");
  EXPECT_EQ(Echoed(answer, "HEADER x-signature"), "HEADER x-signature: keyId=\"k\",signature=\"a/b+c==\"");
  EXPECT_EQ(Echoed(answer, "HEADER x-trace"), "HEADER x-trace: 42");
  EXPECT_EQ(Echoed(answer, "HEADER content-type").rfind("HEADER content-type: application/json", 0), 0u);
  EXPECT_EQ(Echoed(answer, "BODY"), "BODY 7");
  EXPECT_NE(answer.sRawBody().find("\n{\"a\":1}"), std::string::npos);
}

// A form is written again after the challenge and after the redirect: the
// server gets its fields once, in the body, and the query of the Location.
TEST_F(Apache, FormFieldsArriveOnceAfterChallengeAndRedirect) {
  const std::string sTarget = "/digest/echo?status=302&location=/digest/echo%3Fstep%3D2";
  for (bool bFieldsAsParameters : {true, false}) {
    CHTTPTransport t(host.pHostObject());
    t.SetAuthScheme(NWWW::kAuthDigest);
    t.SetUser(kUser);
    t.SetPassword(kPassword);
    CHTTPRequest request(kMimeFormUrlEncoded, kMethodPost);
    ASSERT_TRUE(request.bSetTarget(Main(sTarget)));
    if (bFieldsAsParameters) {
      request.AddQueryParameter("grant", "a b");
      request.AddQueryParameter("x", "1");
    } else {
      t.SetRequestBody(CHostVariant(std::string("grant=a%20b&x=1")));
    }
    ASSERT_TRUE(t.bSend(request, answer)) << t.sGetError();
    EXPECT_EQ(Echoed(answer, "TARGET"), "TARGET /digest/echo?step=2") << bFieldsAsParameters;
    EXPECT_EQ(Echoed(answer, "BODY"), "BODY 15") << bFieldsAsParameters;
    EXPECT_NE(answer.sRawBody().find("\ngrant=a%20b&x=1"), std::string::npos) << answer.sRawBody();
  }
}

// Apache answers "Expect: 100-continue" with an interim answer first.
TEST_F(Apache, ContinueBeforeTheAnswer) {
  CHTTPRequest request = Request(Main("/cgi/echo"), kMethodPost);
  request.SetHeaderByName("Expect", "100-continue");
  request.SetContentType(kMimeJson);
  transport.SetRequestBody(CHostVariant(std::string("{\"a\":1}")));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_EQ(answer.nStatusCode(), 200);
  EXPECT_EQ(Echoed(answer, "BODY"), "BODY 7");
}

TEST_F(Apache, BasicFromTheSettingsAndFromAChallenge) {
  for (std::uint32_t nScheme : {NWWW::kAuthBasic, NWWW::kAuthNone}) {
    CHTTPTransport t(host.pHostObject());
    t.SetAuthScheme(nScheme);  // none: the 401 asks for Basic, the user name answers it
    t.SetUser(kUser);
    t.SetPassword(kPassword);
    CHTTPRequest request = Request(Main("/basic/echo"));
    ASSERT_TRUE(t.bSend(request, answer)) << nScheme << ": " << t.sGetError();
    EXPECT_EQ(Echoed(answer, "HEADER authorization"), "HEADER authorization: Basic YWxpY2U6d29uZGVyOmxhbmQ=");
  }
}

TEST_F(Apache, BasicRefusedEndsWithTheStatus) {
  transport.SetAuthScheme(NWWW::kAuthBasic);
  transport.SetUser(kUser);
  transport.SetPassword("wrong");
  CHTTPRequest request = Request(Main("/basic/echo"));
  EXPECT_FALSE(transport.bSend(request, answer));
  EXPECT_EQ(transport.dwGetError(), kErrHttpStatus);
  EXPECT_EQ(answer.nStatusCode(), 401);
  EXPECT_NE(transport.sGetError().find("401"), std::string::npos) << transport.sGetError();
  // Without credentials the first 401 ends the send.
  CHTTPTransport anonymous(host.pHostObject());
  EXPECT_FALSE(anonymous.bSend(request, answer));
  EXPECT_EQ(anonymous.dwGetError(), kErrHttpStatus);
}

// Apache compares the Digest uri with the request-target: the whole of it.
TEST_F(Apache, DigestWithQueryAndQualityOfProtection) {
  for (const char* pszTarget : {"/digest/echo", "/digest/echo?page=2&q=a%20b"}) {
    CHTTPTransport t(host.pHostObject());
    t.SetAuthScheme(NWWW::kAuthDigest);
    t.SetUser(kUser);
    t.SetPassword(kPassword);
    CHTTPRequest request = Request(Main(pszTarget));
    ASSERT_TRUE(t.bSend(request, answer)) << pszTarget << ": " << t.sGetError();
    EXPECT_EQ(Echoed(answer, "TARGET"), std::string("TARGET ") + pszTarget);
    std::string sAuth = Echoed(answer, "HEADER authorization");
    EXPECT_NE(sAuth.find(std::string("uri=\"") + pszTarget + "\""), std::string::npos) << sAuth;
    EXPECT_NE(sAuth.find("qop=auth"), std::string::npos) << sAuth;
  }
}

// A Digest header answers for one request-target: after a redirect on the
// same server the server challenges again and gets a new one.
TEST_F(Apache, DigestAcrossARedirect) {
  transport.SetAuthScheme(NWWW::kAuthDigest);
  transport.SetUser(kUser);
  transport.SetPassword(kPassword);
  CHTTPRequest request = Request(Main("/digest/echo?status=302&location=/digest/echo%3Fstep%3D2"));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_EQ(Echoed(answer, "TARGET"), "TARGET /digest/echo?step=2");
  EXPECT_NE(Echoed(answer, "HEADER authorization").find("uri=\"/digest/echo?step=2\""), std::string::npos);
}

TEST_F(Apache, DigestWrongPasswordIsNotRetried) {
  transport.SetAuthScheme(NWWW::kAuthDigest);
  transport.SetUser(kUser);
  transport.SetPassword("wrong");
  CHTTPRequest request = Request(Main("/digest/echo"));
  EXPECT_FALSE(transport.bSend(request, answer));
  EXPECT_EQ(transport.dwGetError(), kErrHttpStatus);
  EXPECT_EQ(answer.nStatusCode(), 401);
}

TEST_F(Apache, BearerAcceptedAndRefusedWithTheServersReason) {
  transport.SetAuthScheme(NWWW::kAuthBearer);
  transport.SetBearerToken("good.token==");
  CHTTPRequest ok = Request(Main("/cgi/echo?bearer=good.token%3D%3D"));
  ASSERT_TRUE(transport.bSend(ok, answer)) << transport.sGetError();
  EXPECT_EQ(Echoed(answer, "HEADER authorization"), "HEADER authorization: Bearer good.token==");
  CHTTPRequest refused = Request(Main("/cgi/echo?bearer=other"));
  EXPECT_FALSE(transport.bSend(refused, answer));
  EXPECT_EQ(transport.dwGetError(), kErrHttpStatus);
  EXPECT_EQ(transport.sGetError(), "invalid_token\r\nthe token is unknown");
}

// The caller's own Authorization header goes out as given; a 401 then hands
// over to the module's credentials.
TEST_F(Apache, CallerAuthorizationFirstThenOwnCredentials) {
  transport.SetAuthScheme(NWWW::kAuthBasic);
  transport.SetUser(kUser);
  transport.SetPassword(kPassword);
  CHTTPRequest request = Request(Main("/basic/echo"));
  request.SetHeaderByName("Authorization", "Basic Ym9iOmJ1aWxkZXI=");  // bob:builder
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_EQ(Echoed(answer, "HEADER authorization"), "HEADER authorization: Basic Ym9iOmJ1aWxkZXI=");
  CHTTPRequest wrong = Request(Main("/basic/echo"));
  wrong.SetHeaderByName("Authorization", "Basic Ym9iOndyb25n");  // bob:wrong
  ASSERT_TRUE(transport.bSend(wrong, answer)) << transport.sGetError();
  EXPECT_EQ(Echoed(answer, "HEADER authorization"), "HEADER authorization: Basic YWxpY2U6d29uZGVyOmxhbmQ=");
}

TEST_F(Apache, RedirectChainCarriesCookies) {
  CHTTPRequest request =
      Request(Main("/cgi/echo?status=302&location=/chain1&cookie=" + std::string("s%3D1%3B%20Path%3D%2F")));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_EQ(Echoed(answer, "TARGET"), "TARGET /cgi/echo");
  EXPECT_EQ(Echoed(answer, "HEADER cookie"), "HEADER cookie: s=1");
  EXPECT_EQ(request.sPath(), "/cgi/echo");
}

TEST_F(Apache, RedirectFailures) {
  const struct {
    const char* pszTarget;
    std::uint32_t dwCode;
    std::uint32_t nMessage;
  } kCases[] = {
      {"/loop", kErrRedirectLoop, kMsgRedirectLoop},      // A -> A
      {"/ping", kErrRedirectLoop, kMsgTooManyRedirects},  // A -> B -> A
      {"/ftp", kErrRedirectScheme, kMsgRedirectScheme},
      {"/cgi/echo?status=302", kErrHttpStatus, kMsgNoLocation},
  };
  for (const auto& c : kCases) {
    CHTTPRequest request = Request(Main(c.pszTarget));
    EXPECT_FALSE(transport.bSend(request, answer)) << c.pszTarget;
    EXPECT_EQ(transport.dwGetError(), c.dwCode) << c.pszTarget;
    std::string sMessage = NHostBridge::sMessageText(c.nMessage, "X");
    std::string sHead = sMessage.substr(0, sMessage.find('X'));
    EXPECT_EQ(transport.sGetError().rfind(sHead, 0), 0u) << c.pszTarget << ": " << transport.sGetError();
  }
  CHTTPRequest request = Request(Main("/ftp"));
  transport.bSend(request, answer);
  EXPECT_EQ(transport.sGetError(), "Mauvais protocole pour la redirection ftp://127.0.0.1/file");
}

// Credentials and cookies given to one origin stay there; the Location's
// own user information authenticates at the other one.
TEST_F(Apache, RedirectToAnotherOrigin) {
  const std::string sOther = Url(CWebPeers::nApache(kOther), "/cgi/echo");
  transport.SetAuthScheme(NWWW::kAuthBasic);
  transport.SetUser(kUser);
  transport.SetPassword(kPassword);
  CHTTPRequest request = Request(Main("/basic/echo?status=302&cookie=s%3D1&location=" + sOther));
  request.SetHeaderByName("Proxy-Authorization", "Basic eDp5");
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_EQ(Echoed(answer, "TARGET"), "TARGET /cgi/echo");
  EXPECT_EQ(Echoed(answer, "HEADER authorization"), "");
  EXPECT_EQ(Echoed(answer, "HEADER proxy-authorization"), "");
  EXPECT_EQ(Echoed(answer, "HEADER cookie"), "");
  EXPECT_EQ(transport.nCurrentPort(), static_cast<std::uint32_t>(CWebPeers::nApache(kOther)));

  const std::string sWithUser =
      "http://bob:builder@127.0.0.1:" + std::to_string(CWebPeers::nApache(kOther)) + "/basic/echo";
  CHTTPTransport anonymous(host.pHostObject());
  CHTTPRequest second = Request(Main("/cgi/echo?status=302&location=" + sWithUser));
  ASSERT_TRUE(anonymous.bSend(second, answer)) << anonymous.sGetError();
  EXPECT_EQ(Echoed(answer, "HEADER authorization"), "HEADER authorization: Basic Ym9iOmJ1aWxkZXI=");
}

TEST_F(Apache, StatusFailures) {
  CHTTPRequest notFound = Request(Main("/nothing-here"));
  EXPECT_FALSE(transport.bSend(notFound, answer));
  EXPECT_EQ(transport.dwGetError(), kErrHttpStatus);
  EXPECT_NE(transport.sGetError().find("Not Found"), std::string::npos);  // Apache's error page
  CHTTPRequest empty = Request(Main("/cgi/echo?status=404&size=0"));
  EXPECT_FALSE(transport.bSend(empty, answer));
  EXPECT_EQ(transport.sGetError(), "HTTP/1.1 404 Not Found");
  CHTTPRequest temporary = Request(Main("/cgi/echo?status=307&location=/cgi/echo"));
  EXPECT_FALSE(transport.bSend(temporary, answer));
  EXPECT_EQ(transport.dwGetError(), kErrHttpStatus);
  EXPECT_EQ(answer.nStatusCode(), 307);
}

TEST_F(Apache, BodyFramings) {
  // Chunked (HTTP/1.1 without a length), close-delimited (HTTP/1.0), by length.
  CHTTPRequest chunked = Request(Main("/cgi/echo?size=300000"));
  ASSERT_TRUE(transport.bSend(chunked, answer)) << transport.sGetError();
  EXPECT_TRUE(answer.pGetHeader(kHdrTransferEncoding));
  EXPECT_EQ(answer.sRawBody(), std::string(300000, 'x'));
  CHTTPRequest closed = Request(Main("/old/echo?size=300000"));
  ASSERT_TRUE(transport.bSend(closed, answer)) << transport.sGetError();
  EXPECT_FALSE(answer.pGetHeader(kHdrTransferEncoding));
  EXPECT_FALSE(answer.pGetHeader(kHdrContentLength));
  EXPECT_EQ(answer.sRawBody(), std::string(300000, 'x'));
  CHTTPRequest big = Request(Main("/big.bin"));
  ASSERT_TRUE(transport.bSend(big, answer)) << transport.sGetError();
  std::string sBig = "0123456789abcdefghijklmnopqrstuvwxyz\n";
  while (sBig.size() < (10u << 20)) sBig += sBig;
  sBig.resize(10u << 20);
  EXPECT_TRUE(answer.sRawBody() == sBig);
}

TEST_F(Apache, CookieProbeCollectsCookiesFirst) {
  transport.SetCookieProbe(true);
  CHTTPRequest request = Request(Main("/cgi/echo?cookie=probe%3Dyes"));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_EQ(Echoed(answer, "HEADER cookie"), "HEADER cookie: probe=yes");
}

}  // namespace
}  // namespace NTransportTest
