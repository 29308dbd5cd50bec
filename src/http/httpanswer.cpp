/*
 * Parses and writes the start line of an HTTP answer, and writes the cookie jar of an answer as
 * "Set-Cookie" lines. The status is held twice, as an identifier of the status table and as the
 * numeric code. SetStatus and SetStatusCode keep the two in step from either side. Writing prefers
 * the table row's code and reason over the received code. Reset returns both to their
 * before-any-answer values.
 */
#include "http/httpanswer.h"

#include <cstdio>

namespace NHTTP {

CHTTPAnswer::CHTTPAnswer(int nContentTypeId) : CHTTPBase(EMessageKind::Answer, nContentTypeId) {}

void CHTTPAnswer::Reset() {
  CHTTPBase::Reset();
  m_nStatusId = kStatusNone;
  m_nStatusCode = 0;
  m_sStatusLine.clear();
}

// The status table's class for the identifier comes first; otherwise the class is the code's
// hundreds digit, e.g. 404 gives 4, and a code outside 100..999 gives 0.
int CHTTPAnswer::nStatusClass() const {
  if (int nClass = NHTTP::nStatusClass(m_nStatusId)) return nClass;
  return m_nStatusCode >= 100 && m_nStatusCode < 1000 ? m_nStatusCode / 100 : 0;
}

void CHTTPAnswer::SetStatus(int nStatusId) {
  m_nStatusId = nStatusId;
  const SStatusRow* p = pStatusRow(nStatusId);
  // A row without a code leaves the received code as it was.
  if (p && p->nCode) m_nStatusCode = p->nCode;
}

void CHTTPAnswer::SetStatusCode(int nCode) {
  m_nStatusCode = nCode;
  m_nStatusId = nStatusIdFromCode(nCode);
}

// "HTTP/1.1 200 OK": version, one blank, a decimal code, the reason phrase.
bool CHTTPAnswer::bParseStartLine(std::string_view sLine) {
  // The line is stored before it is checked, so an answer that fails here still offers its
  // received text.
  m_sStatusLine = std::string(sLine);
  std::size_t nBlank = sLine.find(' ');
  if (nBlank == std::string_view::npos || nBlank == 0) return false;
  std::string_view sCode = sLine.substr(nBlank + 1);
  // The code runs to the next blank or to the end of the line: "HTTP/1.1 200 OK" gives "200".
  sCode = sCode.substr(0, sCode.find(' '));
  // At most nine digits keeps std::stoi within int range, since 999999999 fits.
  if (sCode.empty() || sCode.size() > 9 || sCode.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  SetVersion(sLine.substr(0, nBlank));
  SetStatusCode(std::stoi(std::string(sCode)));
  return true;
}

bool CHTTPAnswer::bWriteCookieLines(std::string& sOut) {
  for (const SCookie& c : Cookies().aCookies()) {
    std::string sLine = c.sName + "=" + c.sValue;
    // The reader drops one leading dot: written with one, the domain reads back as held.
    if (!c.sDomain.empty() && !c.bHostOnly) sLine += "; Domain=." + c.sDomain;
    if (!c.sPath.empty()) sLine += "; Path=" + c.sPath;
    if (c.bSecure) sLine += "; Secure";
    if (!bAppendHeaderLine(sOut, "Set-Cookie", sLine, m_error)) return false;
  }
  return true;
}

bool CHTTPAnswer::bWriteStartLine(std::string& sOut) {
  const SStatusRow* p = pStatusRow(m_nStatusId);
  // An identifier with no row writes the received code with an empty reason, e.g. "HTTP/1.1 599 "
  // followed by CRLF.
  int nCode = p && p->nCode ? p->nCode : m_nStatusCode;
  std::string_view sReason = p ? p->sReason : std::string_view();
  char buf[32];
  std::snprintf(buf, sizeof buf, " %d ", nCode);
  sOut += sVersion() + buf + std::string(sReason) + "\r\n";
  return true;
}

}  // namespace NHTTP
