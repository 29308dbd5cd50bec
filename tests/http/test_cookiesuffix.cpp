// A server may not set a cookie for a whole registry ("com", "co.uk"): such a
// Domain is ignored and the cookie stays with the host that set it.
#include <gtest/gtest.h>

#include "http/cookiejar.h"
#include "http/publicsuffix.h"

using namespace NHTTP;

namespace {

CCookieJar Received(const std::string& sSetCookie) {
  CCookieJar jar;
  EXPECT_TRUE(jar.bAddSetCookie(sSetCookie));
  return jar;
}

TEST(HttpCookieSuffix, PublicSuffixes) {
  for (const char* psz : {"com", "co.uk", "org", "github.io", "uk"}) EXPECT_TRUE(bIsPublicSuffix(psz)) << psz;
  for (const char* psz : {"example.com", "shop.co.uk", "localhost", "127.0.0.1", "", "test.example"})
    EXPECT_FALSE(bIsPublicSuffix(psz)) << psz;
}

TEST(HttpCookieSuffix, RegistryDomainStaysWithTheHost) {
  const struct {
    const char* pszSetCookie;
    const char* pszOrigin;
    const char* pszOther;  // a host of the same registry that must not get it
  } kCases[] = {
      {"s=1; Domain=com", "shop.example.com", "evil.com"},
      {"s=1; Domain=.co.uk", "www.shop.co.uk", "bank.co.uk"},
      {"s=1; Domain=github.io", "me.github.io", "you.github.io"},
  };
  for (const auto& c : kCases) {
    CCookieJar jar;
    jar.CopyFrom(Received(c.pszSetCookie), c.pszOrigin, "/");
    ASSERT_EQ(jar.nCount(), 1u) << c.pszSetCookie;
    EXPECT_TRUE(jar.aCookies()[0].bHostOnly);
    EXPECT_EQ(jar.sCookieHeader(c.pszOrigin, "/", false), "s=1");
    EXPECT_EQ(jar.sCookieHeader(c.pszOther, "/", false), "") << c.pszOther;
    EXPECT_EQ(jar.sCookieHeader(std::string("sub.") + c.pszOrigin, "/", false), "");
  }
  // A registrable domain still covers its subdomains.
  CCookieJar jar;
  jar.CopyFrom(Received("s=1; Domain=example.com"), "www.example.com", "/");
  EXPECT_EQ(jar.sCookieHeader("api.example.com", "/", false), "s=1");
}

}  // namespace
