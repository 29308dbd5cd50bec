// OAuth 1.0a: published signature examples, the normalisation rules, and
// whole requests through the web service client against a provider whose
// signature checks are oauthlib's (tests/oauth/oauth1_provider.py).
#include <gtest/gtest.h>

#include "auth/oauth1.h"
#include "auth/oauthencode.h"
#include "tests/support/childprocess.h"
#include "tests/support/scopedhost.h"
#include "webservice/clientwsrest.h"

namespace NWWW {
namespace {

using NHTTP::CHTTPRequest;

// The Python provider script that OAuth1Provider starts for each test.
const std::string kProvider = std::string(WS_SOURCE_DIR) + "/tests/oauth/oauth1_provider.py";

// Fixes nonce and timestamp for every signature made while the object lives. The destructor calls
// the same setter with an empty nonce and a zero timestamp.
struct SFixedNonce {
  SFixedNonce(const char* pszNonce, std::int64_t nTimestamp) {
    CAuthentificationOAuth1::SetNonceAndTimestampForTesting(pszNonce, nTimestamp);
  }
  ~SFixedNonce() { CAuthentificationOAuth1::SetNonceAndTimestampForTesting("", 0); }
};

// Builds a request with the given method and target. A target bSetTarget refuses is a non-fatal
// failure, and the request is still returned.
CHTTPRequest Request(const char* pszMethod, const std::string& sUrl, int nType = NHTTP::kMimeTextPlain) {
  CHTTPRequest r(nType);
  r.SetMethod(std::string_view(pszMethod));
  EXPECT_TRUE(r.bSetTarget(sUrl));
  return r;
}

// OAuth Core 1.0 appendix A.5: the photos example, whose base string and
// signature were published with the protocol.
TEST(OAuth1Signature, PublishedPhotosExample) {
  // The published example's nonce and timestamp, so the base string and signature can be compared
  // with the published ones.
  SFixedNonce fixed("kllo9940pd9333jh", 1191242096);
  CHTTPRequest r = Request("GET", "http://photos.example.net/photos?file=vacation.jpg&size=original");
  // Consumer key and consumer secret go to the constructor; token and token secret go to bSign.
  CAuthentificationOAuth1 o(nullptr, "dpf43f3p2l4k3l03", "kd24iq12o263ja94", r, nullptr);
  ASSERT_TRUE(o.bSign(r, "nnpp935s01sl7vtp", "pfsferu6ol9j7j98"));
  EXPECT_EQ(
      o.sBaseString(r, "nnpp935s01sl7vtp"),
      "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%"
      "3Ddpf43f3p2l4k3l03"
      "%26oauth_nonce%3Dkllo9940pd9333jh%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D1191242096"
      "%26oauth_token%3Dnnpp935s01sl7vtp%26oauth_version%3D1.0%26size%3Doriginal");
  // sSignature is static and takes the base string, consumer secret and token secret, so the
  // signature can be checked apart from bSign.
  EXPECT_EQ(CAuthentificationOAuth1::sSignature(o.sBaseString(r, "nnpp935s01sl7vtp"), "kd24iq12o263ja94",
                                                "pfsferu6ol9j7j98"),
            "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
  // nWrite returns 0 on success. The header must list the oauth_ parameters in this order, each
  // value quoted and separated by ", ", with "+", "/" and "=" in the signature percent-encoded.
  std::string sWire;
  ASSERT_EQ(r.nWrite(CHostVariant(), sWire), 0u) << r.sError();
  EXPECT_NE(
      sWire.find("Authorization: OAuth oauth_consumer_key=\"dpf43f3p2l4k3l03\", "
                 "oauth_signature_method=\"HMAC-SHA1\", oauth_timestamp=\"1191242096\", "
                 "oauth_nonce=\"kllo9940pd9333jh\", oauth_version=\"1.0\", oauth_token=\"nnpp935s01sl7vtp\", "
                 "oauth_signature=\"tR3%2BTy81lMeYAr%2FFid0kMTYa%2FWM%3D\"\r\n"),
      std::string::npos)
      << sWire;
}

TEST(OAuth1Signature, PercentEncodingKeepsOnlyUnreserved) {
  // Only letters, digits and "-._~" stay. A blank becomes %20, not "+"; "é" becomes its two UTF-8
  // bytes; "*" is encoded; an empty input stays empty.
  EXPECT_EQ(sOAuthEncode("a b/c~d-e.f_g"), "a%20b%2Fc~d-e.f_g");
  EXPECT_EQ(sOAuthEncode("é&=+*"), "%C3%A9%26%3D%2B%2A");
  EXPECT_EQ(sOAuthEncode(""), "");
}

TEST(OAuth1Signature, NormalisedUrlAndParameterOrder) {
  SFixedNonce fixed("1", 1700000000);
  const struct {
    const char* pszUrl;
    const char* pszHostHeader;  // null: none set by hand
    const char* pszExpected;
  } kCases[] = {
      {"http://Example.COM:80/r%20v?x=1", nullptr, "http://example.com/r%20v"},
      {"http://h/p", "Example.COM:80", "http://example.com/p"},
      {"http://h/p", "Example.COM:8080", "http://example.com:8080/p"},
      {"https://h:443/", nullptr, "https://h/"},
      {"https://h:8443/a/b", nullptr, "https://h:8443/a/b"},
  };
  // Each case gets its own request and signer, since sNormalisedUrl reads the request it is given.
  for (const auto& c : kCases) {
    CHTTPRequest r = Request("GET", c.pszUrl);
    if (c.pszHostHeader) r.SetHeader(NHTTP::kHdrHost, c.pszHostHeader);
    CAuthentificationOAuth1 o(nullptr, "k", "s", r, nullptr);
    EXPECT_EQ(o.sNormalisedUrl(r), c.pszExpected) << c.pszUrl;
  }
  // Values of one name sort too; blanks, slashes and tildes as RFC 3986 says.
  CHTTPRequest r = Request("GET", "http://h/p?a=2&a=1&z=%2F%20~&b=&a=1");
  CAuthentificationOAuth1 o(nullptr, "k", "s", r, nullptr);
  // An empty token still adds oauth_token to the base string.
  std::string s = o.sBaseString(r, "");
  // Pairs sort by encoded name, then encoded value; a repeated pair stays.
  EXPECT_NE(s.find("&a%3D1%26a%3D1%26a%3D2%26b%3D%26oauth_consumer_key%3Dk"), std::string::npos) << s;
  // z's value "%2F%20~" is decoded to "/ ~", encoded once as a parameter and once more inside the
  // base string, giving %252F%2520~ with "~" left alone.
  EXPECT_NE(s.find("oauth_version%3D1.0%26z%3D%252F%2520~"), std::string::npos) << s;
  EXPECT_NE(s.find("oauth_token%3D%26"), std::string::npos) << s;  // an empty token is signed too
}

// A form-encoded body's fields join the base string; a JSON body's content does not.
TEST(OAuth1Signature, FormBodiesAreSignedJsonBodiesAreNot) {
  SFixedNonce fixed("1", 1700000000);
  CHostVariant vForm("name=a%20b&x=1");
  CHTTPRequest form = Request("POST", "http://h/p", NHTTP::kMimeFormUrlEncoded);
  CAuthentificationOAuth1 o1(nullptr, "k", "s", form, &vForm);
  // The body's "a%20b" is decoded, then encoded as a parameter and again in the base string, hence
  // a%2520b.
  EXPECT_NE(o1.sBaseString(form, "").find("name%3Da%2520b"), std::string::npos);
  CHostVariant vJson("{\"name\":\"a\"}");
  CHTTPRequest json = Request("POST", "http://h/p", NHTTP::kMimeJson);
  CAuthentificationOAuth1 o2(nullptr, "k", "s", json, &vJson);
  EXPECT_EQ(o2.sBaseString(json, "").find("name"), std::string::npos);
}

TEST(OAuth1Signature, HeaderTextIsRefusedWithLineBreaks) {
  CHTTPRequest r = Request("GET", "http://h/");
  // A CR LF in the consumer key makes bSign fail and set an error without adding an Authorization
  // header, so key text can never start a new header line.
  CAuthentificationOAuth1 o(nullptr, "key\r\nX-Evil: 1", "s", r, nullptr);
  EXPECT_FALSE(o.bSign(r, "", ""));
  EXPECT_TRUE(o.Error().bFailed());
  EXPECT_EQ(r.pGetHeader(NHTTP::kHdrAuthorization), nullptr);
}

TEST(OAuth1Signature, TokenIsEncodedInTheHeader) {
  SFixedNonce fixed("1", 1700000000);
  CHTTPRequest r = Request("GET", "http://h/");
  CAuthentificationOAuth1 o(nullptr, "k", "s", r, nullptr);
  // The token's "/" and blank appear percent-encoded inside the quoted header value.
  ASSERT_TRUE(o.bSign(r, "a/b c", ""));
  std::string sWire;
  ASSERT_EQ(r.nWrite(CHostVariant(), sWire), 0u);
  EXPECT_NE(sWire.find("oauth_token=\"a%2Fb%20c\""), std::string::npos) << sWire;
}

// Whole requests through the client, checked by oauthlib.
class OAuth1Provider : public ::testing::Test {
 protected:
  // ASSERT_TRUE in SetUp ends the test when the provider does not start.
  void SetUp() override { ASSERT_TRUE(m_server.bStart({NTestSupport::PythonPath(), kProvider})); }
  // The client's count is raised once here, so each test calls nRelease itself. The default
  // consumer secret holds "&", "/" and "~", which signing has to encode.
  NWebService::CClientWSRest* NewClient(const char* pszSecret = "consumer secret&/~") {
    auto* p = new NWebService::CClientWSRest(m_host.pHostObject());
    p->nAddRef();
    std::string sAddress = "127.0.0.1:" + std::to_string(m_server.nPort());
    p->bSetServer(sAddress.c_str(), 0, false);
    p->SetAuthentication("", "", kWSAuthOAuth);
    p->SetOAuth1Keys("consumer-key", pszSecret);
    return p;
  }
  // The request-token step goes to /request_token plus an optional query that steers the
  // provider's answer; the access-token step goes to /access_token.
  SOAuthParameters Exchange(const char* pszRequestTokenQuery = "") const {
    SOAuthParameters params;
    params.nVariant = 1;
    std::string sBase = "http://127.0.0.1:" + std::to_string(m_server.nPort());
    params.sAuthorizationEndpoint = sBase + "/request_token" + pszRequestTokenQuery;
    params.sTokenEndpoint = sBase + "/access_token";
    return params;
  }
  // Copies the answer body's bytes into a string.
  static std::string Body(IClientWebService* p) {
    const CHostVariant* pBody = p->pGetAnswerBody();
    return std::string(pBody->abBytes().begin(), pBody->abBytes().end());
  }

  NTestSupport::CScopedHost m_host;
  NTestSupport::CChildServer m_server;
};

// One client exchanges tokens once, then signs every request. The provider echoes the token it
// verified, and its "at-" prefix shows the exchanged token was used.
TEST_F(OAuth1Provider, TokenExchangeThenSignedRequests) {
  auto* p = NewClient();
  p->SetOAuthParameters(Exchange(), TOAuthOptions());
  const struct {
    std::int32_t nMethod;
    const char* pszPath;
    TWSParameters aParams;
  } kCases[] = {
      {NHTTP::kMethodGet, "resource/items", {{"q", CHostVariant("a b/c~"), kWSEncodeBoth, {}}}},
      {NHTTP::kMethodGet,
       "resource/x",
       {{"a", CHostVariant("2"), kWSEncodeBoth, {}}, {"a", CHostVariant("1"), kWSEncodeBoth, {}}}},
      // Without a body the parameters are a form body, which is signed too.
      {NHTTP::kMethodPost, "resource/form", {{"name", CHostVariant("é & co"), kWSEncodeBoth, {}}}},
  };
  // Only the method changes between cases. The repeated "a" is sent as 2 then 1, which the
  // signature must sort.
  for (const auto& c : kCases) {
    p->SetMethod(c.nMethod);
    ASSERT_TRUE(p->bExecute(c.pszPath, "", c.aParams)) << p->pszGetLastError();
    EXPECT_EQ(p->nGetHttpStatus(), 200);
    EXPECT_NE(Body(p).find("\"token\": \"at-"), std::string::npos) << Body(p);
  }
  // A JSON body is not signed, and still verifies.
  CHostVariant vJson("{\"a\": 1}");
  // PUT with a JSON body: the body stays out of the base string, yet the provider still accepts
  // the signature.
  p->SetMethod(NHTTP::kMethodPut);
  p->SetBody(&vJson, nullptr);
  ASSERT_TRUE(p->bExecute("resource/json", "", TWSParameters())) << p->pszGetLastError();
  p->nRelease();
}

// A token and secret given in mTokenParams are used directly; no request_token or access_token
// call is needed before the provider echoes "fixed-token".
TEST_F(OAuth1Provider, GivenTokenSignsWithoutExchange) {
  auto* p = NewClient();
  SOAuthParameters params;
  params.nVariant = 1;
  params.mTokenParams = {{"oauth_token", "fixed-token"}, {"oauth_token_secret", "fixed secret"}};
  p->SetOAuthParameters(params, TOAuthOptions());
  ASSERT_TRUE(p->bExecute("resource", "", TWSParameters())) << p->pszGetLastError();
  EXPECT_NE(Body(p).find("\"token\": \"fixed-token\""), std::string::npos);
  p->nRelease();
}

TEST_F(OAuth1Provider, RefusalsEndTheRequest) {
  // A wrong consumer secret: the provider refuses the request-token step.
  auto* p = NewClient("wrong");
  p->SetOAuthParameters(Exchange(), TOAuthOptions());
  EXPECT_FALSE(p->bExecute("resource", "", TWSParameters()));
  // The code and the provider's "signature_invalid" text both reach the caller.
  EXPECT_EQ(p->dwGetLastError(), 0x4600177Au);
  EXPECT_NE(std::string(p->pszGetLastError()).find("signature_invalid"), std::string::npos);
  EXPECT_EQ(p->nGetHttpStatus(), 401);  // the failing step's answer stays with the client
  EXPECT_EQ(Body(p), "oauth_problem=signature_invalid");
  p->nRelease();
  // A request-token answer that is not a form.
  p = NewClient();
  // "?mode=json" makes the provider answer the request-token step in JSON. The client then finds
  // no oauth_token_secret, and its message names that field.
  p->SetOAuthParameters(Exchange("?mode=json"), TOAuthOptions());
  EXPECT_FALSE(p->bExecute("resource", "", TWSParameters()));
  EXPECT_EQ(p->dwGetLastError(), 0x462017D6u);
  EXPECT_NE(std::string(p->pszGetLastError()).find("oauth_token_secret"), std::string::npos);
  p->nRelease();
}

}  // namespace
}  // namespace NWWW
