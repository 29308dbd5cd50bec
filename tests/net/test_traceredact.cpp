// Credentials never reach the trace logs.
#include <gtest/gtest.h>

#include "net/traceredact.h"

namespace NNetDialogue {
namespace {

// One redaction case: the input trace, the expected output and a label gtest prints when they
// differ.
struct SCase {
  const char* pszIn;
  const char* pszOut;
  const char* pszWhy;
};

TEST(TraceRedact, SecretsAreMasked) {
  // Values of the listed names are replaced by *** in headers, query strings, form bodies and
  // JSON, with header names matched in any case. Names that only contain them, such as api_key or
  // errorcode, keep their values, and so does a name with no "=" or ":" after it.
  const SCase aCases[] = {
      {"GET / HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYXNz\r\nHost: a\r\n\r\n",
       "GET / HTTP/1.1\r\nAuthorization: ***\r\nHost: a\r\n\r\n", "authorization header"},
      {"proxy-authorization: Bearer abc\r\nCookie: sid=1; x=2\r\nSet-Cookie: sid=9; Path=/\r\n",
       "proxy-authorization: ***\r\nCookie: ***\r\nSet-Cookie: ***\r\n", "header names in any case"},
      {"GET /cb?code=S3cr3t&state=abc HTTP/1.1\r\n", "GET /cb?code=***&state=abc HTTP/1.1\r\n",
       "query field"},
      {"grant_type=refresh_token&refresh_token=rt1&client_secret=cs&Password=p%20w",
       "grant_type=refresh_token&refresh_token=***&client_secret=***&Password=***", "form fields"},
      {"{\"access_token\": \"ey.J\\\"x\", \"expires_in\":3600,\"id_token\":\"t\",\"key\":42}",
       "{\"access_token\": \"***\", \"expires_in\":3600,\"id_token\":\"***\",\"key\":***}", "JSON fields"},
      {"encoding=gzip&api_key=1&keys=2&errorcode=5 mycode=1",
       "encoding=gzip&api_key=1&keys=2&errorcode=5 mycode=1", "other names stay"},
      {"refresh_token is code", "refresh_token is code", "names without a value stay"},
  };
  for (const auto& c : aCases) EXPECT_EQ(sRedactTrace(c.pszIn), c.pszOut) << c.pszWhy;
}

TEST(TraceRedact, BinaryDataPassesUnchanged) {
  // The length 7 is given explicitly so the leading NUL is kept. Another NUL is appended, and the
  // output must equal the input byte for byte.
  std::string s("\0\x01\xff key", 7);
  s += std::string(1, '\0');
  EXPECT_EQ(sRedactTrace(s), s);
}

}  // namespace
}  // namespace NNetDialogue
