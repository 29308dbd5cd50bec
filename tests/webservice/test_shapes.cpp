// The request shaping rules of the web service client, without a server:
// server addresses, parameter texts, REST paths, body content types,
// form encoding and form-data boundaries.
#include <gtest/gtest.h>

#include "http/httptables.h"
#include "tests/support/scopedhost.h"
#include "tests/support/tlspeers.h"
#include "webservice/clientwsrest.h"
#include "webservice/parameters.h"
#include "webservice/restshape.h"
#include "webservice/serveraddress.h"

using namespace NWebService;

// A port part that reads as a positive number wins, spaces around it allowed. A port part that
// reads as 0 or is not a number falls back to 443 or 80 by bSecure and ignores nDefault. An
// address with no port part takes nDefault when it is nonzero. So "api.example:0" with 8080 and
// secure gives 443, while plain "api.example" with 8080 gives 8080.
TEST(ServerAddress, Cases) {
  struct {
    const char* pszAddress;
    std::uint32_t nDefault;
    bool bSecure;
    const char* pszHost;
    std::uint32_t nPort;
  } cases[] = {
      {"api.example", 0, true, "api.example", 443},
      {"api.example", 0, false, "api.example", 80},
      {"api.example:0", 8080, true, "api.example", 443},  // a port that reads as 0
      {"api.example:abc", 8080, false, "api.example", 80},
      {"api.example", 8080, false, "api.example", 8080},
      {"api.example: 8443 ", 0, true, "api.example", 8443},
      {"[::1]:8443", 0, false, "::1", 8443},  // bracketed IPv6 literal
      {"[::1]", 0, true, "::1", 443},
      {"[fe80::1]", 81, false, "fe80::1", 81},
      {"", 0, false, "", 80},
  };
  for (const auto& c : cases) {
    SServerAddress a = SplitServerAddress(c.pszAddress, c.nDefault, c.bSecure);
    EXPECT_EQ(a.sHost, c.pszHost) << c.pszAddress;
    EXPECT_EQ(a.nPort, c.nPort) << c.pszAddress;
  }
}

// Fields are split on ";" and trimmed, and empty fields are dropped. Each value is split from its
// name at the first "=" only, then percent-decoded with "+" read as a space. The six fields here
// give five entries.
TEST(ParameterText, FieldsNamesAndValues) {
  TWSParameters a;
  ParseParameterText(" a=1 ; b=x%20y;;c=dGVzdA==; d ;e=+%zz%4", a);
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0].sName, "a");
  EXPECT_EQ(a[0].vValue.sText(), "1");
  EXPECT_EQ(a[1].vValue.sText(), "x y");
  EXPECT_EQ(a[2].vValue.sText(), "dGVzdA==");  // everything after the first "="
  EXPECT_EQ(a[3].sName, "d");
  EXPECT_EQ(a[3].vValue.sText(), "");
  EXPECT_EQ(a[4].vValue.sText(), " %zz%4");  // broken escapes stay as they are
  for (const SWSParameter& p : a) EXPECT_EQ(p.nFlags, kWSEncodeBoth);
  // An empty text leaves the list empty though it held five entries, so the output is replaced,
  // not appended to.
  ParseParameterText("", a);
  EXPECT_TRUE(a.empty());
}

// Each result here starts with one "/". Leading slashes and backslashes of the path are dropped,
// and so are those of the sub-path when the path is empty. A trailing slash of the path serves as
// the separator. "api" and "/items" give "/api//items" because a separator is added and the
// sub-path keeps its slash.
TEST(RestPath, Joins) {
  struct {
    const char *pszPath, *pszSub, *pszOut;
  } cases[] = {
      {"api/", "items", "/api/items"},
      {"api", "/items", "/api//items"},  // the sub-path keeps its own slash
      {"/\\api", "", "/api"},
      {"", "//items", "/items"},
      {"api", "", "/api"},
      {"/", "x", "/x"},
  };
  for (const auto& c : cases) {
    std::string s;
    ASSERT_TRUE(bJoinRestPath(c.pszPath, c.pszSub, s)) << c.pszPath << "|" << c.pszSub;
    EXPECT_EQ(s, c.pszOut) << c.pszPath << "|" << c.pszSub;
  }
  std::string s;
  EXPECT_FALSE(bJoinRestPath("", "", s));
  EXPECT_FALSE(bJoinRestPath("", "///", s));
}

// An empty variant or empty text gives 0. Bytes give octet-stream, and a file takes its type from
// its name. Text is typed by its first character after whitespace, vertical tab included: "<" is
// XML, "{" or "[" is JSON, and anything else, or only whitespace, is plain text.
TEST(RestBody, ContentTypeOfBody) {
  CHostVariant vBytes;
  vBytes.SetBytes("\x01\x02", 2);
  CHostVariant vFile;
  vFile.SetFile("report.json", {}, false);
  struct {
    CHostVariant v;
    int nId;
  } cases[] = {
      {CHostVariant(), 0},
      {CHostVariant(""), 0},
      {vBytes, NHTTP::kMimeOctetStream},
      {vFile, NHTTP::kMimeJson},
      {CHostVariant(" \r\n\t<a/>"), NHTTP::kMimeXml},
      {CHostVariant("\v{\"a\":1}"), NHTTP::kMimeJson},
      {CHostVariant("[1]"), NHTTP::kMimeJson},
      {CHostVariant("a=1"), NHTTP::kMimeTextPlain},
      {CHostVariant(" \n "), NHTTP::kMimeTextPlain},
  };
  for (const auto& c : cases) EXPECT_EQ(nContentTypeOfBody(c.v), c.nId) << c.v.sText();
}

// The accepted codes are single bits. Two bits set, as in 3, a negative value, 0, or a bit outside
// both sets is unsupported.
TEST(RestBody, MethodsWithAndWithoutBody) {
  for (int n : {2, 16, 64, 1024}) EXPECT_EQ(MethodBody(n), EMethodBody::kNone) << n;
  for (int n : {4, 8, 32, 256, 512}) EXPECT_EQ(MethodBody(n), EMethodBody::kBody) << n;
  for (int n : {0, 1, 3, 128, 2048, -2}) EXPECT_EQ(MethodBody(n), EMethodBody::kUnsupported) << n;
}

// Pairs are written name=value and joined by "&". kWSEncodeName percent-encodes the name and
// kWSEncodeValue the value, with a space as "%20", not "+". An integer is written as decimal text.
TEST(RestBody, FormEncodingFollowsTheFlags) {
  TWSParameters a = {{"n a", CHostVariant("x&y"), kWSEncodeBoth, {}},
                     {"raw name", CHostVariant("v w"), kWSEncodeValue, {}},
                     {"k", CHostVariant("a b"), kWSEncodeName, {}},
                     {"num", CHostVariant::FromInt64(-5), 0, {}}};
  EXPECT_EQ(sFormEncode(a), "n%20a=x%26y&raw name=v%20w&k=a b&num=-5");
}

// sBase32Upper(1055) is "10V": 1055 is 1*1024 + 0*32 + 31, and digit 31 is "V".
TEST(RestBody, BoundaryIsFreshBase32) {
  std::string a = sNewFormDataBoundary(), b = sNewFormDataBoundary();
  const std::string kPrefix = "--------------------------QUIRN";
  ASSERT_EQ(a.rfind(kPrefix, 0), 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUV", kPrefix.size()), std::string::npos);
  EXPECT_EQ(sBase32Upper(0), "0");
  EXPECT_EQ(sBase32Upper(32 * 32 + 31), "10V");
}

// A text value gets no filename or type. A file takes its base name and a type from its extension
// unless the parameter gives one. Bytes are named "data.bin" with octet-stream. A quote in a name
// becomes "%22", and the body ends with "--BND--".
TEST(RestBody, FormDataParts) {
  NTestSupport::CTempFolder dir;
  ASSERT_TRUE(NTestSupport::bWriteFile(dir / "note.txt", "hello"));
  CHostVariant vFile, vTyped, vBytes;
  vFile.SetFile(dir / "note.txt", {}, false);
  vTyped.SetFile(dir / "note.txt", {}, false);
  vBytes.SetBytes("\x00\x01", 2);
  TWSParameters a = {{"field", CHostVariant("v"), kWSEncodeBoth, {}},
                     {"up\"load", vFile, kWSEncodeBoth, {}},
                     {"typed", vTyped, kWSEncodeBoth, "application/x-custom"},
                     {"bin", vBytes, kWSEncodeBoth, {}}};
  std::string sBody;
  NHTTP::SHttpError err;
  ASSERT_TRUE(bBuildFormData(a, "BND", sBody, err)) << err.sText;
  EXPECT_EQ(sBody,
            "--BND\r\nContent-Disposition: form-data; name=\"field\"\r\n\r\nv\r\n"
            "--BND\r\nContent-Disposition: form-data; name=\"up%22load\"; filename=\"note.txt\"\r\n"
            "Content-Type: text/plain\r\n\r\nhello\r\n"
            "--BND\r\nContent-Disposition: form-data; name=\"typed\"; filename=\"note.txt\"\r\n"
            "Content-Type: application/x-custom\r\n\r\nhello\r\n"
            "--BND\r\nContent-Disposition: form-data; name=\"bin\"; filename=\"data.bin\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
                std::string("\x00\x01", 2) + "\r\n--BND--\r\n");
  // A caller's type that would open a header line of its own is refused.
  a = {{"typed", vTyped, kWSEncodeBoth, "text/plain\r\nX-Evil: 1"}};
  sBody.clear();
  EXPECT_FALSE(bBuildFormData(a, "BND", sBody, err));
  CHostVariant vMissing;
  vMissing.SetFile(dir / "missing.bin", {}, false);
  a = {{"f", vMissing, kWSEncodeBoth, {}}};
  NHTTP::SHttpError err2;
  EXPECT_FALSE(bBuildFormData(a, "BND", sBody, err2));
  EXPECT_NE(err2.sText.find("missing.bin"), std::string::npos);
}

// A new client starts with method 2, no namespace, an empty error, status id -1, HTTP status 0 and
// an empty answer body. SetMethod ignores 1, which MethodBody calls unsupported, and takes 256.
TEST(RestClient, SettersFollowTheInterface) {
  NTestSupport::CScopedHost host;
  CClientWSRest* p = new CClientWSRest(host.pHostObject());
  // One nAddRef here is balanced by the single nRelease at the end, which returns 0.
  p->nAddRef();
  EXPECT_EQ(p->nMethod(), 2);
  p->SetMethod(1);
  EXPECT_EQ(p->nMethod(), 2);
  p->SetMethod(256);
  EXPECT_EQ(p->nMethod(), 256);
  EXPECT_EQ(p->nGetVersion(), 3u);
  EXPECT_EQ(p->pszGetNamespace(), nullptr);
  EXPECT_STREQ(p->pszGetLastError(), "");
  EXPECT_EQ(p->nGetStatusId(), -1);
  EXPECT_EQ(p->nGetHttpStatus(), 0);
  EXPECT_TRUE(p->pGetAnswerBody()->bIsEmpty());

  p->SetAuthentication("tok", "ignored", 4);
  EXPECT_STREQ(p->pszGetToken(), "tok");
  EXPECT_STREQ(p->pszGetUser(), "");
  EXPECT_TRUE(p->bHasToken());
  p->SetAuthentication("alice", "pw", 2);
  EXPECT_STREQ(p->pszGetUser(), "alice");
  EXPECT_STREQ(p->pszGetPassword(), "pw");
  EXPECT_EQ(p->nAuthScheme(), 2u);
  p->SetAuthentication("", "", 1);  // scheme only
  EXPECT_STREQ(p->pszGetUser(), "alice");
  EXPECT_EQ(p->nAuthScheme(), 1u);

  // OAuth settings are taken only under scheme 5.
  SOAuthParameters params;
  params.sTokenEndpoint = "https://idp.example/token";
  TOAuthOptions options = {{kOAuthOptLocalhost, CHostVariant("1")}};
  p->SetOAuthParameters(params, &options);
  EXPECT_TRUE(p->OAuthParameters().sTokenEndpoint.empty());
  p->SetOAuth1Keys("ck", "cs");
  EXPECT_STREQ(p->pszGetUser(), "alice");
  p->SetAuthentication(nullptr, nullptr, 5);
  p->SetOAuthParameters(params, &options);
  EXPECT_EQ(p->OAuthParameters().sTokenEndpoint, "https://idp.example/token");
  EXPECT_EQ(p->OAuthOptions().size(), 1u);
  EXPECT_TRUE(options.empty());  // taken over by exchange
  p->SetOAuthParameters(params, TOAuthOptions{{kOAuthOptTokenPrefix, CHostVariant("x")}});
  EXPECT_EQ(p->OAuthOptions().count(kOAuthOptTokenPrefix), 1u);
  // Under scheme 5 the OAuth1 keys fill the user slot, so the user reads "ck", and the stored
  // parameters switch to variant 1.
  p->SetOAuth1Keys("ck", "cs");
  EXPECT_STREQ(p->pszGetUser(), "ck");
  EXPECT_EQ(p->OAuthParameters().nVariant, 1u);

  EXPECT_TRUE(p->bSetServer("[::1]:8443", 0, true));
  EXPECT_STREQ(p->pszGetHost(), "::1");
  EXPECT_EQ(p->nPort(), 8443u);
  EXPECT_TRUE(p->bSecure());
  EXPECT_EQ(p->nRelease(), 0u);
}

// A client with no host object is enough for parsing. Under method 8, text starting "<?xml" is
// taken as the body and yields no parameters. Under the default method such text becomes one
// parameter.
TEST(RestClient, XmlTextBecomesTheBodyOfPostAndPut) {
  CClientWSRest* p = new CClientWSRest(nullptr);
  p->nAddRef();
  TWSParameters a;
  p->ParseParameters("<?XML version=\"1.0\"?><a/>", &a);  // GET: parameters as usual
  EXPECT_EQ(a.size(), 1u);
  p->SetMethod(8);
  p->ParseParameters("<?xml version=\"1.0\"?><a x=\"1\"/>", &a);
  EXPECT_TRUE(a.empty());
  p->ParseParameters("<?xml version=\"2\"?><b/>", &a);  // a body already set stays
  p->nRelease();
}
