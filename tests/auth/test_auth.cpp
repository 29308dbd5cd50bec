// The credentials classes, the factory and the challenge choice, on
// messages built and parsed by the HTTP layer.
#include <gtest/gtest.h>

#include <set>

#include "auth/authfactory.h"
#include "foundation/hash.h"
#include "foundation/textutil.h"
#include "http/httpanswer.h"
#include "http/httprequest.h"

namespace NWWW {
namespace {

using NHTTP::CHTTPAnswer;
using NHTTP::CHTTPRequest;

// Wraps the given header lines in a 401 answer with an empty body and parses it. Each line passed
// in must end in CRLF, and an empty string gives an answer with no challenge at all. nParse must
// return 0; otherwise the parser's error text is printed.
CHTTPAnswer Challenge(const std::string& sHeaderLines) {
  CHTTPAnswer answer;
  std::string s = "HTTP/1.1 401 Unauthorized\r\n" + sHeaderLines + "Content-Length: 0\r\n\r\n";
  EXPECT_EQ(answer.nParse(s), 0u) << answer.sError();
  return answer;
}

// A GET request with a text/plain MIME type, its target taken from an absolute URL; bSetTarget
// must accept it.
CHTTPRequest Get(const std::string& sUrl) {
  CHTTPRequest request(NHTTP::kMimeTextPlain, NHTTP::kMethodGet);
  EXPECT_TRUE(request.bSetTarget(sUrl));
  return request;
}

// The Authorization line as written on the wire ("" when none).
std::string Written(CHTTPRequest& request, const char* pszName = "Authorization") {
  std::string s;
  EXPECT_EQ(request.nWrite(CHostVariant(), s), 0u) << request.sError();
  // The key starts with CRLF, so only a line that begins with exactly this name matches: asking
  // for Authorization never hits the tail of a Proxy-Authorization line.
  std::string sKey = std::string("\r\n") + pszName + ": ";
  std::size_t n = s.find(sKey);
  if (n == std::string::npos) return {};
  n += sKey.size();
  // The value runs from just after the name and colon up to the next CRLF.
  return s.substr(n, s.find("\r\n", n) - n);
}

// Fixes the Digest client nonce for one scope, so that a test can compute the expected response
// hash in advance. The destructor sets it back to an empty string, so the fixed value does not
// reach later tests.
struct SCnonce {
  explicit SCnonce(std::string s) { CAuthentificationDigest::SetClientNonceForTesting(std::move(s)); }
  ~SCnonce() { CAuthentificationDigest::SetClientNonceForTesting(""); }
};

TEST(AuthSchemes, NamesAndIdentifiers) {
  // Scheme names match without regard to case; a name without an identifier here, such as
  // Negotiate, gives kAuthNone.
  EXPECT_EQ(nAuthSchemeId("basic"), kAuthBasic);
  EXPECT_EQ(nAuthSchemeId("DIGEST"), kAuthDigest);
  EXPECT_EQ(nAuthSchemeId("Bearer"), kAuthBearer);
  EXPECT_EQ(nAuthSchemeId("oauth"), kAuthOAuth);
  EXPECT_EQ(nAuthSchemeId("Negotiate"), kAuthNone);
  // Identifier 3 has no name and yields an empty string.
  EXPECT_EQ(sAuthSchemeName(3), "");
}

TEST(AuthBasic, ValueIsBase64OfUserColonPassword) {
  // Each case gives the credentials and the exact text that must be Base64-encoded: the user, one
  // colon, then the password, byte for byte. The last case writes that text as escaped bytes, so
  // the accented literals must go out without conversion.
  const struct {
    const char* pszUser;
    const char* pszPassword;
    const char* pszPlain;
  } kCases[] = {
      {"Aladdin", "open sesame", "Aladdin:open sesame"},
      {"u", "pa:ss:", "u:pa:ss:"},  // colons in the password stay
      {"u", "", "u:"},              // an empty password keeps its colon
      {" u ", " p ", " u : p "},    // nothing trimmed
      {"é", "€", "\xC3\xA9:\xE2\x82\xAC"},
  };
  for (const auto& c : kCases) {
    CAuthentificationBasic basic(c.pszUser, c.pszPassword);
    CHTTPRequest request = Get("http://h/");
    ASSERT_TRUE(basic.bAddAuthorization(request, nullptr));
    // The expected value comes from the library's own encoder, so the fixed check after the loop
    // pins that encoder to a known output.
    std::string sExpected = "Basic " + NText::Base64Encode(std::string(c.pszPlain));
    EXPECT_EQ(Written(request), sExpected) << c.pszPlain;
    // The object's own check accepts the header it has just written and returns 0.
    EXPECT_EQ(basic.dwCheckAuthorization(*request.pGetHeader(NHTTP::kHdrAuthorization)), 0u);
  }
  EXPECT_EQ(NText::Base64Encode(std::string("Aladdin:open sesame")), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

TEST(AuthBasic, CheckComparesCaseAndValue) {
  CAuthentificationBasic basic("u", "p");
  CHTTPRequest request = Get("http://h/");
  // A value set by hand, with the scheme name in lower case.
  request.SetHeader(NHTTP::kHdrAuthorization, "basic dTpw");
  EXPECT_EQ(basic.dwCheckAuthorization(*request.pGetHeader(NHTTP::kHdrAuthorization)), kCheckDiffers);
  // A plain CAuthentification built for the Basic scheme with the same credentials also reports
  // kCheckDiffers, and it has no token.
  CAuthentification base(kAuthBasic, "u", "p");
  EXPECT_EQ(base.dwCheckAuthorization(*request.pGetHeader(NHTTP::kHdrAuthorization)), kCheckDiffers);
  EXPECT_EQ(base.pszGetToken(), nullptr);
}

TEST(AuthBearer, TokenGoesOutAsGiven) {
  // The token follows "Bearer " unchanged, keeping its =, +, / and ~ characters; an empty token
  // leaves only the scheme name and a space.
  for (const char* pszToken : {"abc==", "a.b-c_d~e+f/g=", ""}) {
    CAuthentificationBearer bearer(pszToken);
    CHTTPRequest request = Get("http://h/");
    ASSERT_TRUE(bearer.bAddAuthorization(request, nullptr));
    EXPECT_EQ(Written(request), std::string("Bearer ") + pszToken);
    EXPECT_STREQ(bearer.pszGetToken(), pszToken);
  }
  CAuthentificationBearer bearer("abc==");
  CHTTPRequest request = Get("http://h/");
  ASSERT_TRUE(bearer.bAddAuthorization(request, nullptr));
  // A Bearer header is matched by dwCheckBearer, while the general dwCheckAuthorization reports
  // kCheckDiffers for the same header.
  EXPECT_EQ(bearer.dwCheckBearer(*request.pGetHeader(NHTTP::kHdrAuthorization)), 0u);
  EXPECT_EQ(bearer.dwCheckAuthorization(*request.pGetHeader(NHTTP::kHdrAuthorization)), kCheckDiffers);
}

TEST(AuthLineBreaks, UserNamesAndTokensWithLineBreaksAreRefused) {
  // One request serves every refusal below; the last check shows that none of them left an
  // Authorization line on it.
  CHTTPRequest request = Get("http://h/");
  // A CR LF in the user name would start a new header line on the wire, so bAddAuthorization fails
  // with kErrAuthHeaderText.
  CAuthentificationBasic basic("u\r\nX-Injected: 1", "p");
  EXPECT_FALSE(basic.bAddAuthorization(request, nullptr));
  EXPECT_EQ(basic.Error().dwCode, kErrAuthHeaderText);
  // A lone LF in a token is refused the same way.
  CAuthentificationBearer bearer("t\nX-Injected: 1");
  EXPECT_FALSE(bearer.bAddAuthorization(request, nullptr));
  // The temporary string lives until the end of this full expression, so its c_str pointer stays
  // valid while the constructor reads it.
  CAuthentificationDigest digest(std::string("u\0v", 3).c_str(),
                                 "p");  // a NUL ends a C string: accepted as "u"
  // A lone CR in the user name is refused even when a usable Digest challenge is given.
  CAuthentificationDigest digestCr("u\rv", "p");
  CHTTPAnswer answer = Challenge("WWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n");
  EXPECT_FALSE(digestCr.bAddAuthorization(request, &answer));
  EXPECT_EQ(Written(request), "");
}

// RFC 7616 3.9.1: the SHA-256 challenge is skipped, the MD5 one answered.
TEST(AuthDigest, PublishedMd5Example) {
  SCnonce cnonce("f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ");
  CHTTPAnswer answer = Challenge(
      "WWW-Authenticate: Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=SHA-256, "
      "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
      "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"\r\n"
      "WWW-Authenticate: Digest realm=\"http-auth@example.org\", qop=\"auth, auth-int\", algorithm=MD5, "
      "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", "
      "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\"\r\n");
  CAuthentificationDigest digest("Mufasa", "Circle of Life");
  CHTTPRequest request = Get("http://h/dir/index.html");
  // The reply uses qop=auth although auth-int is also offered. It echoes opaque unchanged and
  // counts nc from 00000001 in eight hex digits. Its uri is the request target without scheme or
  // host.
  ASSERT_TRUE(digest.bAddAuthorization(request, &answer));
  EXPECT_EQ(Written(request),
            "Digest username=\"Mufasa\", realm=\"http-auth@example.org\", "
            "nonce=\"7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v\", algorithm=MD5, "
            "opaque=\"FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS\", uri=\"/dir/index.html\", "
            "response=\"8ca523f5e9506fed4657c9700eebdbec\", qop=auth, "
            "cnonce=\"f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ\", nc=00000001");
}

TEST(AuthDigest, UriIsTheWholeTargetAndQuotesAreEscaped) {
  SCnonce cnonce("0a1b2c3d4e5f6789");
  // The realm arrives with escaped quotes; it is hashed unescaped and escaped again in the written
  // header.
  CHTTPAnswer answer = Challenge("WWW-Authenticate: Digest realm=\"a \\\"b\\\"\", nonce=\"n1\"\r\n");
  // The quote and backslash in this user name are escaped with a backslash in the header but
  // hashed as they stand.
  CAuthentificationDigest digest("o\"brien\\", "pw");
  CHTTPRequest request = Get("http://h/items?page=2&q=a%20b");
  ASSERT_TRUE(digest.bAddAuthorization(request, &answer));
  // The uri keeps the query string and its percent escapes exactly as given.
  EXPECT_EQ(digest.sUri(), "/items?page=2&q=a%20b");
  // No qop offered: no qop, cnonce or nc, and response = MD5(HA1:nonce:HA2).
  std::string sHa1 = CHashGen::DigestHex(CHashGen::kHashMD5, "o\"brien\\:a \"b\":pw");
  // HA2 is the method, a colon and the uri.
  std::string sHa2 = CHashGen::DigestHex(CHashGen::kHashMD5, "GET:/items?page=2&q=a%20b");
  EXPECT_EQ(Written(request),
            "Digest username=\"o\\\"brien\\\\\", realm=\"a \\\"b\\\"\", nonce=\"n1\", "
            "algorithm=MD5, uri=\"/items?page=2&q=a%20b\", response=\"" +
                CHashGen::DigestHex(CHashGen::kHashMD5, sHa1 + ":n1:" + sHa2) + "\"");
}

TEST(AuthDigest, SessionAlgorithmAndProxyChallenge) {
  SCnonce cnonce("00112233aabbccdd");
  // A Proxy-Authenticate challenge is answered in Proxy-Authorization, so no Authorization line is
  // written.
  CHTTPAnswer answer =
      Challenge("Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\", algorithm=md5-sess, qop=\"auth\"\r\n");
  CAuthentificationDigest digest("u", "p");
  CHTTPRequest request = Get("http://h/x");
  ASSERT_TRUE(digest.bAddAuthorization(request, &answer));
  EXPECT_EQ(Written(request), "");
  std::string sWritten = Written(request, "Proxy-Authorization");
  auto md5 = [](const std::string& s) { return CHashGen::DigestHex(CHashGen::kHashMD5, s); };
  // Session HA1 is the MD5 of user:realm:password, hashed again together with the nonce and the
  // cnonce.
  std::string sHa1 = md5(md5("u:r:p") + ":n:00112233aabbccdd");
  // With a qop, the response hashes HA1, nonce, nc, cnonce, qop and HA2, joined by colons.
  std::string sResponse = md5(sHa1 + ":n:00000001:00112233aabbccdd:auth:" + md5("GET:/x"));
  // The lower-case md5-sess from the challenge is written back as MD5-sess.
  EXPECT_NE(sWritten.find("algorithm=MD5-sess"), std::string::npos) << sWritten;
  EXPECT_NE(sWritten.find("response=\"" + sResponse + "\""), std::string::npos) << sWritten;
}

// Two headers for the same nonce never repeat (nonce, nc, cnonce): the
// server would take the second for a replay.
TEST(AuthDigest, FreshRandomClientNonceForEachHeader) {
  CHTTPAnswer answer = Challenge("WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth\"\r\n");
  std::set<std::string> aSeen;
  for (int i = 0; i < 8; ++i) {
    // A new object each time, so the check covers separate objects and not just successive calls
    // on one.
    CAuthentificationDigest digest("u", "p");
    CHTTPRequest request = Get("http://h/");
    ASSERT_TRUE(digest.bAddAuthorization(request, &answer));
    // Reads the cnonce parameter at index 0 of the written header.
    std::string s = request.pGetHeader(NHTTP::kHdrAuthorization)->sParam(0, "cnonce");
    // Each cnonce is 16 lower-case hex characters.
    EXPECT_EQ(s.size(), 16u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos);
    aSeen.insert(s);
  }
  // All eight values differ.
  EXPECT_EQ(aSeen.size(), 8u);
}

TEST(AuthDigest, NothingAddedWithoutUsableChallenge) {
  CAuthentificationDigest digest("u", "p");
  CHTTPRequest request = Get("http://h/");
  // With no answer there is nothing to reply to: the call succeeds and adds nothing.
  EXPECT_TRUE(digest.bAddAuthorization(request, nullptr));
  // An empty header set, a Basic-only challenge, SHA-256 only, or qop auth-int only: each call
  // still succeeds, and none writes an Authorization line.
  for (const char* psz : {"", "WWW-Authenticate: Basic realm=\"r\"\r\n",
                          "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256\r\n",
                          "WWW-Authenticate: Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"\r\n"}) {
    CHTTPAnswer answer = Challenge(psz);
    EXPECT_TRUE(digest.bAddAuthorization(request, &answer));
    EXPECT_EQ(Written(request), "") << psz;
  }
  // An Authorization header with no value is reported as kCheckDiffers.
  EXPECT_EQ(digest.dwCheckAuthorization(NHTTP::CHTTPHeader(NHTTP::kHdrAuthorization, "Authorization")),
            kCheckDiffers);
}

TEST(AuthChallenge, ChoiceAmongChallenges) {
  const struct {
    const char* pszHeader;
    std::uint32_t nScheme;
    // Position of the chosen challenge among the challenges in the header, counted from 0.
    std::size_t nIndex;
  } kCases[] = {
      {"Digest realm=\"r\", nonce=\"n\", Basic realm=\"r\"", kAuthBasic, 1},  // the smaller identifier
      {"Bearer realm=\"r\", Digest realm=\"r\", nonce=\"n\"", kAuthDigest, 1},
      {"OAuth realm=\"r\", Bearer", kAuthBearer, 1},
      {"Basic realm=\"a\", Basic realm=\"b\"", kAuthBasic, 0},  // the first of equals
      {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256", kAuthNone, 0},
      {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"", kAuthNone, 0},
      {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int, auth\"", kAuthDigest, 0},
      {"Digest realm=\"r\", algorithm=SHA-256, Digest realm=\"r\", algorithm=MD5-sess", kAuthDigest, 1},
      {"Negotiate, NTLM", kAuthNone, 0},
  };
  // Among the acceptable challenges the smallest identifier wins, which orders Basic, Digest,
  // Bearer, then OAuth; among equal schemes the first one wins. Digest is passed over when SHA-256
  // is its only algorithm or auth-int its only qop. It is taken when auth is also offered, or with
  // MD5-sess, even without a nonce.
  for (const auto& c : kCases) {
    NHTTP::CHTTPHeader header(NHTTP::kHdrWWWAuthenticate, "WWW-Authenticate");
    header.AddParsed(c.pszHeader);
    // 99 is a sentinel; the index is compared only when a scheme was chosen.
    std::size_t nIndex = 99;
    EXPECT_EQ(nChooseChallenge(header, nIndex), c.nScheme) << c.pszHeader;
    if (c.nScheme) {
      EXPECT_EQ(nIndex, c.nIndex) << c.pszHeader;
    }
  }
}

TEST(AuthFactory, SchemeSelection) {
  SAuthSettings settings;
  settings.sUser = "u";
  settings.sPassword = "p";
  settings.sToken = "t";
  CHTTPRequest request = Get("http://h/");
  const struct {
    std::uint32_t nScheme;
    bool bWithUser;
    // The scheme of the object made, or 0 when none is made.
    std::uint32_t nMade;  // 0: no object
  } kCases[] = {
      {0, true, 0},          {1, true, kAuthBasic},  {1, false, 0},           {2, true, kAuthDigest},
      {2, false, 0},         {3, true, kAuthBasic},  {4, false, kAuthBearer}, {5, true, 0},
      {6, true, kAuthBasic}, {99, true, kAuthBasic},
  };
  // Per the table, 0 and 5 make nothing, 1 and 2 need a user name, 4 makes a Bearer object without
  // one, and 3, 6 and 99 make a Basic object.
  for (const auto& c : kCases) {
    // A copy per case, so clearing the user name does not carry into later cases.
    SAuthSettings s = settings;
    if (!c.bWithUser) s.sUser.clear();
    auto p = CreateAuthentification(s, request, c.nScheme, nullptr);
    EXPECT_EQ(p ? p->nScheme() : 0u, c.nMade) << c.nScheme;
  }
  SAuthSettings noToken;
  // Default settings without a token still give a Bearer object, whose token is an empty string.
  auto pBearer = CreateAuthentification(noToken, request, kAuthBearer, nullptr);
  ASSERT_TRUE(pBearer);
  EXPECT_STREQ(pBearer->pszGetToken(), "");
}

TEST(AuthFactory, TemplateGivesTheCredentials) {
  SAuthSettings settings;
  settings.sUser = "settings-user";
  CHTTPRequest request = Get("http://h/");
  CAuthentificationBasic basic("alice", "secret");
  // The template's user and password take the place of the user name in the settings.
  auto pDigest = CreateAuthentification(settings, request, kAuthDigest, &basic);
  ASSERT_TRUE(pDigest);
  EXPECT_EQ(pDigest->sUser(), "alice");
  EXPECT_EQ(pDigest->sPassword(), "secret");
  CAuthentificationBearer bearer("tok");
  auto pBearer = CreateAuthentification(settings, request, kAuthBearer, &bearer);
  ASSERT_TRUE(pBearer);
  EXPECT_STREQ(pBearer->pszGetToken(), "tok");
  // A Bearer object has no user name: Basic from it would send nothing.
  EXPECT_FALSE(CreateAuthentification(settings, request, kAuthBasic, &bearer));
}

}  // namespace
}  // namespace NWWW
