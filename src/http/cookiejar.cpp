/*
 * Parses Set-Cookie values into a jar, binds received cookies to the host they came from, and
 * picks the cookies a request may carry. An answer fills a jar with bAddSetCookie. CopyFrom or
 * BindTo then settle each cookie's domain, host-only flag and path, and sCookieHeader filters the
 * cookies by Secure, host and path. Put keeps one cookie per name, domain and path, and the latest
 * one wins.
 */
#include "http/cookiejar.h"

#include "http/httptables.h"
#include "http/publicsuffix.h"

namespace NHTTP {

namespace {

bool IsIpAddress(std::string_view sHost) {
  if (sHost.find(':') != std::string_view::npos) return true;  // IPv6 literal
  return !sHost.empty() && sHost.find_first_not_of("0123456789.") == std::string_view::npos;
}

// Example: " .Example.COM" gives "example.com".
std::string NormalDomain(std::string_view s) {
  s = svTrim(s);
  if (!s.empty() && s.front() == '.') s.remove_prefix(1);
  return sLower(s);
}

// Cuts off the query and the fragment: "/a?x#y" gives "/a".
std::string PathOnly(std::string_view s) {
  std::size_t n = s.find_first_of("?#");
  return std::string(n == std::string_view::npos ? s : s.substr(0, n));
}

}  // namespace

bool bDomainMatches(std::string_view sHost, std::string_view sDomain) {
  std::string sH = sLower(sHost);
  // The domain is compared as given, so it must already be lower case, as NormalDomain leaves it.
  if (sH == sDomain) return true;
  // An IP address matches only exactly, never as a suffix.
  if (IsIpAddress(sH) || sDomain.empty() || sH.size() <= sDomain.size()) return false;
  return sH.compare(sH.size() - sDomain.size(), sDomain.size(), sDomain) == 0 &&
         sH[sH.size() - sDomain.size() - 1] == '.';
}

bool bPathMatches(std::string_view sRequestPath, std::string_view sCookiePath) {
  if (sCookiePath.empty()) sCookiePath = "/";
  if (sRequestPath.empty()) sRequestPath = "/";
  // Example with cookie path "/docs": "/docs" and "/docs/x" match but "/docsx" does not; a cookie
  // path of "/docs/" matches "/docs/x" through its trailing slash.
  if (sRequestPath.substr(0, sCookiePath.size()) != sCookiePath) return false;
  return sRequestPath.size() == sCookiePath.size() || sCookiePath.back() == '/' ||
         sRequestPath[sCookiePath.size()] == '/';
}

std::string sDefaultCookiePath(std::string_view sRequestPath) {
  std::string s = PathOnly(sRequestPath);
  if (s.empty() || s.front() != '/') return "/";
  std::size_t n = s.rfind('/');
  // Example: "/a/b/c?x" gives "/a/b", and "/a" gives "/".
  return n == 0 ? "/" : s.substr(0, n);
}

bool CCookieJar::bAddSetCookie(std::string_view sValue) {
  std::size_t nSemi = sValue.find(';');
  std::string_view sFirst = sValue.substr(0, nSemi);
  std::size_t nEq = sFirst.find('=');
  if (nEq == std::string_view::npos || svTrim(sFirst.substr(0, nEq)).empty()) return false;
  SCookie c;
  c.sName = std::string(svTrim(sFirst.substr(0, nEq)));
  // Everything after the first '=' is kept whole, so "t=a=b" gives the value "a=b".
  c.sValue = std::string(svTrim(sFirst.substr(nEq + 1)));
  while (nSemi != std::string_view::npos) {
    std::size_t nStart = nSemi + 1;
    nSemi = sValue.find(';', nStart);
    // The last attribute runs to the end of the value. An attribute without '=' has an empty
    // value, and a repeated attribute overrides the earlier one.
    std::string_view sAttr = sValue.substr(nStart, nSemi == std::string_view::npos ? nSemi : nSemi - nStart);
    std::size_t nAttrEq = sAttr.find('=');
    std::string_view sName = svTrim(sAttr.substr(0, nAttrEq));
    std::string_view sAttrValue = nAttrEq == std::string_view::npos ? "" : svTrim(sAttr.substr(nAttrEq + 1));
    if (bEqualsNoCase(sName, "Domain"))
      c.sDomain = NormalDomain(sAttrValue);
    else if (bEqualsNoCase(sName, "Path"))
      c.sPath = std::string(sAttrValue);
    else if (bEqualsNoCase(sName, "Secure"))
      c.bSecure = true;
  }
  Put(std::move(c));
  return true;
}

void CCookieJar::Put(SCookie cookie) {
  // bHostOnly and bSecure are not part of a cookie's identity, so a replacement takes over their
  // values.
  for (SCookie& c : m_aCookies)
    if (c.sName == cookie.sName && c.sDomain == cookie.sDomain && c.sPath == cookie.sPath) {
      c = std::move(cookie);
      return;
    }
  m_aCookies.push_back(std::move(cookie));
}

void CCookieJar::CopyFrom(const CCookieJar& received, std::string_view sOriginHost,
                          std::string_view sOriginPath) {
  // Each cookie is a copy, so the received jar stays unchanged.
  for (SCookie c : received.m_aCookies) {
    if (c.sDomain.empty()) {
      c.sDomain = sLower(sOriginHost);
      c.bHostOnly = true;
    } else if (!bDomainMatches(sOriginHost, c.sDomain)) {
      continue;  // a server may not set cookies for another site
    } else if (bIsPublicSuffix(c.sDomain)) {
      // Nor for a whole registry ("com", "co.uk"): the cookie stays with the
      // host that set it.
      c.sDomain = sLower(sOriginHost);
      c.bHostOnly = true;
    }
    // A Path that does not start with '/' is treated as missing.
    if (c.sPath.empty() || c.sPath.front() != '/') c.sPath = sDefaultCookiePath(sOriginPath);
    Put(std::move(c));
  }
}

void CCookieJar::BindTo(std::string_view sHost, std::string_view sPath) {
  std::vector<SCookie> aOld;
  // The swap empties the jar so every cookie can be put again. Cookies with a domain go back into
  // it; cookies without one go into a temporary jar, which CopyFrom then makes host-only for
  // sHost.
  aOld.swap(m_aCookies);
  CCookieJar unbound;
  for (SCookie& c : aOld) (c.sDomain.empty() ? unbound : *this).Put(std::move(c));
  CopyFrom(unbound, sHost, sPath);
}

std::string CCookieJar::sCookieHeader(std::string_view sHost, std::string_view sPath, bool bTls) const {
  std::string sRequestPath = PathOnly(sPath);
  std::string s;
  for (const SCookie& c : m_aCookies) {
    if (c.bSecure && !bTls) continue;
    if (!c.sDomain.empty()) {
      // A cookie without a domain goes to any host; a host-only cookie needs the exact host, with
      // case ignored.
      bool bHostOk = c.bHostOnly ? bEqualsNoCase(sHost, c.sDomain) : bDomainMatches(sHost, c.sDomain);
      if (!bHostOk) continue;
    }
    if (!bPathMatches(sRequestPath, c.sPath)) continue;
    if (!s.empty()) s += "; ";
    s += c.sName + "=" + c.sValue;
  }
  return s;
}

// Unlike sCookieHeader, this checks neither host, path nor Secure.
std::string CCookieJar::sAllCookies() const {
  std::string s;
  for (const SCookie& c : m_aCookies) {
    if (!s.empty()) s += "; ";
    s += c.sName + "=" + c.sValue;
  }
  return s;
}

}  // namespace NHTTP
