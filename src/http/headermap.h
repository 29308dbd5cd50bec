// The headers of a message or MIME part: known headers by identifier and
// other headers by name, each kept in insertion order.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "http/httperrors.h"
#include "http/httpheader.h"

namespace NHTTP {

class CCookieJar;

class CHeaderMap {
 public:
  const CHTTPHeader* pGet(int nId) const;
  CHTTPHeader* pGet(int nId);
  // A known name goes to its identifier; other names compare without case.
  const CHTTPHeader* pGetByName(std::string_view sName) const;
  CHTTPHeader* pGetByName(std::string_view sName);

  // Sets a header from a value text parsed by its syntax. List headers gain
  // the values; others are replaced. With bReceived, challenge headers
  // (WWW-Authenticate, Proxy-Authenticate) gain the challenges too.
  CHTTPHeader& Set(int nId, std::string_view sValue, bool bReceived = false);
  CHTTPHeader& SetByName(std::string_view sName, std::string_view sValue, bool bReceived = false);
  // The header of that identifier, created empty when missing.
  CHTTPHeader& Ensure(int nId);
  bool Remove(int nId);
  bool RemoveByName(std::string_view sName);
  void Clear();

  const std::vector<CHTTPHeader>& aKnown() const { return m_aKnown; }
  const std::vector<CHTTPHeader>& aOther() const { return m_aOther; }
  std::size_t nCount() const { return m_aKnown.size() + m_aOther.size(); }

 private:
  std::vector<CHTTPHeader> m_aKnown;
  std::vector<CHTTPHeader> m_aOther;
};

struct SHeadLimits {
  std::size_t nMaxHeadBytes = 64 * 1024;
  std::size_t nMaxHeaderLines = 1000;
};

// Splits a head (without its final empty line) into lines at CRLF; a line
// that starts with a blank continues the previous header line (obsolete
// folding). Lines before nFirstHeader (the start line) are never continued.
std::vector<std::string> SplitHeadLines(std::string_view sHead, std::size_t nFirstHeader);

// Adds received header lines to the map; "Set-Cookie" lines go to the jar
// when one is given. False, with the error filled, when a line has no name
// and colon, when Content-Length is repeated with another value, or when
// there are more lines than the limit. Lines holding CR, LF or NUL are refused.
bool bParseHeaderLines(const std::vector<std::string>& aLines, std::size_t nFirst, CHeaderMap& map,
                       CCookieJar* pJar, const SHeadLimits& limits, SHttpError& err);

}  // namespace NHTTP
