// Cookies stay with the host that set them.
#include <gtest/gtest.h>

#include "http/cookiejar.h"
#include "http/httpanswer.h"
#include "http/httprequest.h"

using namespace NHTTP;

namespace {
// Writes the whole request and cuts out the value after the first "Cookie: " up to its CRLF; 8 is
// the length of "Cookie: ". No such header gives an empty string, which the tests read as nothing
// sent.
std::string CookieLine(CHTTPRequest& request) {
  std::string s;
  EXPECT_EQ(request.nWrite(CHostVariant(), s), 0u);
  std::size_t n = s.find("Cookie: ");
  return n == std::string::npos ? std::string() : s.substr(n + 8, s.find("\r\n", n) - n - 8);
}

// Builds a jar from raw Set-Cookie values. Each add's result is ignored, so a refused cookie is
// simply absent.
CCookieJar Received(std::initializer_list<const char*> aSetCookies) {
  CCookieJar jar;
  for (const char* psz : aSetCookies) jar.bAddSetCookie(psz);
  return jar;
}
}  // namespace

TEST(HttpCookies, TwoSetCookiesGoBackTogether) {
  CHTTPAnswer answer;
  // Both Set-Cookie lines of one answer end up in its jar, and the request sends them in one line,
  // in received order, joined by "; ".
  ASSERT_EQ(answer.nParse("HTTP/1.1 302 Found\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2; Path=/\r\n"
                          "Location: /next\r\nContent-Length: 0\r\n\r\n"),
            0u);
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/start");
  request.SetServer("shop.example", 80, false);
  request.CopyCookiesFrom(answer.Cookies());
  EXPECT_EQ(CookieLine(request), "a=1; b=2");
}

TEST(HttpCookies, ChosenByHostPathAndScheme) {
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/app/login");
  request.SetServer("www.example.com", 443, true);
  request.CopyCookiesFrom(Received({
      "host=1",                             // host-only, default path /app
      "dom=2; Domain=example.com; Path=/",  // the whole site
      "sec=3; Secure; Path=/",              // only over TLS
      "other=4; Domain=evil.test",          // not this server's to set: dropped
      "deep=5; Path=/app/admin",
  }));
  EXPECT_EQ(request.Cookies().nCount(), 4u);
  // Each URL retargets the same request. "/application" only shares the text "/app" with the
  // default path, not a whole segment, so host=1 stays out; sec=3 goes only over https.
  const struct {
    const char* pszUrl;
    const char* pszCookies;
  } kCases[] = {
      {"https://www.example.com/app/x", "host=1; dom=2; sec=3"},
      {"http://www.example.com/app/x", "host=1; dom=2"},
      {"https://api.example.com/app/x", "dom=2"},
      {"https://www.example.com/application", "dom=2; sec=3"},
      {"https://www.example.com/app/admin/users", "host=1; dom=2; sec=3; deep=5"},
      {"https://notexample.com/app", ""},
      {"https://evil.test/", ""},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(request.bSetTarget(c.pszUrl));
    EXPECT_EQ(CookieLine(request), c.pszCookies) << c.pszUrl;
  }
}

TEST(HttpCookies, SameNameDomainAndPathIsReplaced) {
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/");
  request.SetServer("h.example", 80, false);
  request.CopyCookiesFrom(Received({"s=old; Path=/", "s=other-path; Path=/x"}));
  // s=new has the same name, host and path "/" as s=old and takes its place at index 0.
  // s=other-path differs in path and stays, so the count remains 2.
  request.CopyCookiesFrom(Received({"s=new; Path=/"}));
  ASSERT_EQ(request.Cookies().nCount(), 2u);
  EXPECT_EQ(request.Cookies().aCookies()[0].sValue, "new");
}

TEST(HttpCookies, CallerCookiesBindToTheFirstHost) {
  CHTTPRequest request(kMimeTextPlain, kMethodGet, "/");
  request.SetServer("first.example", 80, false);
  // The Set-Cookie line given as a request header becomes a cookie of first.example. Other paths
  // of that host still get it, and another host does not.
  ASSERT_EQ(request.nAddHeaderLines("Set-Cookie: mine=1\r\nX-A: b\r\n"), 0u);
  EXPECT_EQ(CookieLine(request), "mine=1");
  ASSERT_TRUE(request.bSetTarget("http://first.example/other/path"));
  EXPECT_EQ(CookieLine(request), "mine=1");
  ASSERT_TRUE(request.bSetTarget("http://second.example/"));
  EXPECT_EQ(CookieLine(request), "");
}

TEST(HttpCookies, Matching) {
  EXPECT_TRUE(bDomainMatches("A.Example.com", "example.com"));
  EXPECT_FALSE(bDomainMatches("aexample.com", "example.com"));
  // An IP address matches only itself, never a trailing part of it.
  EXPECT_FALSE(bDomainMatches("1.2.3.4", "3.4"));
  EXPECT_TRUE(bPathMatches("/docs/web", "/docs"));
  EXPECT_TRUE(bPathMatches("/docs/", "/docs/"));
  EXPECT_FALSE(bPathMatches("/docsets", "/docs"));
  // The default path is the request path up to its last slash, with the query ignored, so
  // "/a/b/c?x=/y" gives "/a/b". One leading slash or no slash gives "/".
  EXPECT_EQ(sDefaultCookiePath("/a/b/c?x=/y"), "/a/b");
  EXPECT_EQ(sDefaultCookiePath("/a"), "/");
  EXPECT_EQ(sDefaultCookiePath("noslash"), "/");
}
