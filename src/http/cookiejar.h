// The cookies a message carries. An answer's jar holds the cookies as the
// server set them; a request's jar holds them bound to the host that set
// them (RFC 6265: host-only or Domain, Path, Secure), and only matching
// cookies go into the request's "Cookie" header.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace NHTTP {

struct SCookie {
  std::string sName;
  std::string sValue;
  std::string sDomain;  // lower case, without a leading "."; empty: any host (caller's own cookie)
  std::string sPath;    // empty: "/" once bound
  bool bSecure = false;
  bool bHostOnly = false;  // no Domain attribute: only the exact host
};

class CCookieJar {
 public:
  bool bEmpty() const { return m_aCookies.empty(); }
  std::size_t nCount() const { return m_aCookies.size(); }
  const std::vector<SCookie>& aCookies() const { return m_aCookies; }
  void Clear() { m_aCookies.clear(); }

  // Adds the cookie of a "Set-Cookie" value: name and value from its first
  // element, Domain, Path and Secure from its attributes (others dropped).
  // False (nothing added) when the first element has no name or "=".
  bool bAddSetCookie(std::string_view sValue);
  // Adds, or replaces the cookie with the same name, domain and path.
  void Put(SCookie cookie);

  // Takes the cookies that sOriginHost set for a request to sOriginPath:
  // cookies without Domain become host-only for the origin, cookies whose
  // Domain the origin does not match are dropped, a missing Path becomes the
  // default path of the request path.
  void CopyFrom(const CCookieJar& received, std::string_view sOriginHost, std::string_view sOriginPath);
  // Binds the jar's unbound cookies (no domain) to a host.
  void BindTo(std::string_view sHost, std::string_view sPath);

  // "name=value; name2=value2" of the cookies that a request to this host and
  // path may carry (Secure ones only over TLS).
  std::string sCookieHeader(std::string_view sHost, std::string_view sPath, bool bTls) const;
  // Every cookie as "name=value", joined by "; ".
  std::string sAllCookies() const;

 private:
  std::vector<SCookie> m_aCookies;
};

// RFC 6265 5.1.3 and 5.1.4.
bool bDomainMatches(std::string_view sHost, std::string_view sDomain);
bool bPathMatches(std::string_view sRequestPath, std::string_view sCookiePath);
std::string sDefaultCookiePath(std::string_view sRequestPath);

}  // namespace NHTTP
