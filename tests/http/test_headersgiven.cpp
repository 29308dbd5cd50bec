// Headers a caller sets (by name, from header text or by a formula) go out
// byte for byte: credentials values carry signatures and token68 forms that
// re-quoting would break.
#include <gtest/gtest.h>

#include "http/httprequest.h"

using namespace NHTTP;

namespace {

std::string HeaderLine(CHTTPRequest& request, const std::string& sName) {
  std::string s;
  EXPECT_EQ(request.nWrite(CHostVariant(), s), 0u) << request.sError();
  std::size_t n = s.find("\r\n" + sName + ": ");
  if (n == std::string::npos) return {};
  n += 2;
  return s.substr(n, s.find("\r\n", n) - n);
}

TEST(HttpHeadersGiven, CredentialsGoOutAsGiven) {
  const char* kValues[] = {
      "Bearer abc==",
      "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/iam/aws4_request, "
      "SignedHeaders=content-type;host;x-amz-date, "
      "Signature=5d672d79c15b13162d9279b0855cfba6789a8edb4c82c400e06b5924a6f2b5d7",
      "Digest username=\"u\", realm=\"r\", nonce=\"n\", uri=\"/\", response=\"0\", qop=auth, nc=00000001",
      "OAuth oauth_consumer_key=\"k\",oauth_signature=\"a%2Bb%3D\"",
      "Negotiate YIIB...==",
  };
  for (const char* psz : kValues) {
    CHTTPRequest byName(kMimeTextPlain, kMethodGet, "/");
    byName.SetHeaderByName("authorization", psz);
    EXPECT_EQ(HeaderLine(byName, "Authorization"), std::string("Authorization: ") + psz);
    CHTTPRequest byText(kMimeTextPlain, kMethodGet, "/");
    ASSERT_EQ(byText.nAddHeaderLines(std::string("Proxy-Authorization: ") + psz + "\r\n"), 0u);
    EXPECT_EQ(HeaderLine(byText, "Proxy-Authorization"), std::string("Proxy-Authorization: ") + psz);
  }
}

TEST(HttpHeadersGiven, OtherHeadersToo) {
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/");
  request.SetHeaderByName("X-Sig", "keyId=\"k\",algorithm=\"hmac-sha256\",signature=\"x/y+z==\"");
  request.SetHeaderByName("Accept", "text/html;q=0.9,application/json");
  EXPECT_EQ(HeaderLine(request, "X-Sig"),
            "X-Sig: keyId=\"k\",algorithm=\"hmac-sha256\",signature=\"x/y+z==\"");
  EXPECT_EQ(HeaderLine(request, "Accept"), "Accept: text/html;q=0.9,application/json");
}

// A header built from parts (the module's own Digest) is written from them,
// with quoted strings escaped.
TEST(HttpHeadersGiven, EditedHeadersAreWrittenFromTheirParts) {
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/");
  request.SetHeader(kHdrAuthorization, "Digest");
  request.pGetHeader(kHdrAuthorization)->SetParam("username", "a\"b\\c");
  request.pGetHeader(kHdrAuthorization)->SetParam("nc", "00000001");
  EXPECT_EQ(HeaderLine(request, "Authorization"),
            "Authorization: Digest username=\"a\\\"b\\\\c\", nc=00000001");
}

}  // namespace
