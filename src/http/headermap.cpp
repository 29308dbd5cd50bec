/*
 * Keeps a message's headers in two lists: headers the header table knows, found by id, and all
 * other headers, found by name with case ignored. Set decides whether a new value joins the
 * earlier ones or replaces them. SplitHeadLines breaks a message head into lines and joins folded
 * ones. bParseHeaderLines checks each line and sends it either to the cookie jar or to the map.
 */
#include "http/headermap.h"

#include "hostbridge/hostbridge.h"
#include "http/cookiejar.h"
#include "http/httptables.h"

namespace NHTTP {

namespace {
// A value is kept as given, from its first character on ("Bearer " with an
// empty token keeps its blank).
std::string_view LeadingBlanksOff(std::string_view s) {
  std::size_t n = s.find_first_not_of(" \t");
  return n == std::string_view::npos ? std::string_view() : s.substr(n);
}
}  // namespace

const CHTTPHeader* CHeaderMap::pGet(int nId) const {
  for (const CHTTPHeader& h : m_aKnown)
    if (h.nId() == nId) return &h;
  return nullptr;
}

CHTTPHeader* CHeaderMap::pGet(int nId) {
  // Reuses the const lookup; the cast only removes the const that the call itself added, since
  // this object is not const.
  return const_cast<CHTTPHeader*>(static_cast<const CHeaderMap*>(this)->pGet(nId));
}

const CHTTPHeader* CHeaderMap::pGetByName(std::string_view sName) const {
  // A name the table knows is looked up by its id, among the known headers only.
  if (int nId = nHeaderId(sName)) return pGet(nId);
  for (const CHTTPHeader& h : m_aOther)
    if (bEqualsNoCase(h.sName(), sName)) return &h;
  return nullptr;
}

CHTTPHeader* CHeaderMap::pGetByName(std::string_view sName) {
  return const_cast<CHTTPHeader*>(static_cast<const CHeaderMap*>(this)->pGetByName(sName));
}

CHTTPHeader& CHeaderMap::Ensure(int nId) {
  if (CHTTPHeader* p = pGet(nId)) return *p;
  const SHeaderRow* pRow = pHeaderRow(nId);
  // An id that has no table row gets an empty name.
  m_aKnown.emplace_back(nId, pRow ? std::string(pRow->sName) : std::string());
  return m_aKnown.back();
}

CHTTPHeader& CHeaderMap::Set(int nId, std::string_view sValue, bool bReceived) {
  CHTTPHeader& h = Ensure(nId);
  std::uint32_t dwSyntax = h.dwSyntax();
  // A header gains a value when its syntax is a list, or when its syntax is merge and the line was
  // received; otherwise the new value replaces the old one.
  bool bGains = (dwSyntax & kSyntaxList) || (bReceived && (dwSyntax & kSyntaxMerge));
  std::string sGiven(LeadingBlanksOff(sValue));
  // An empty line adds no member to a list (and no ", " that a reader
  // would see as an empty one).
  if (bGains && h.nValues())
    sGiven = svTrim(sGiven).empty() ? h.sWriteValue() : h.sWriteValue() + ", " + sGiven;
  if (!bGains) h.ClearValues();
  // The parsed values come from the whole raw value, while the given text has its leading blanks
  // removed.
  h.AddParsed(sValue);
  h.SetGivenText(std::move(sGiven));
  return h;
}

CHTTPHeader& CHeaderMap::SetByName(std::string_view sName, std::string_view sValue, bool bReceived) {
  if (int nId = nHeaderId(sName)) return Set(nId, sValue, bReceived);
  CHTTPHeader* p = nullptr;
  // Unknown names never gain values: a repeated header replaces the value of the entry already
  // stored.
  for (CHTTPHeader& h : m_aOther)
    if (bEqualsNoCase(h.sName(), sName)) p = &h;
  if (!p) {
    m_aOther.emplace_back(0, std::string(sName));
    p = &m_aOther.back();
  }
  p->ClearValues();
  p->AddParsed(sValue);
  p->SetGivenText(std::string(LeadingBlanksOff(sValue)));
  return *p;
}

bool CHeaderMap::Remove(int nId) {
  // Ensure keeps one entry per id, so removing the first match ends the search.
  for (auto it = m_aKnown.begin(); it != m_aKnown.end(); ++it)
    if (it->nId() == nId) {
      m_aKnown.erase(it);
      return true;
    }
  return false;
}

bool CHeaderMap::RemoveByName(std::string_view sName) {
  if (int nId = nHeaderId(sName)) return Remove(nId);
  for (auto it = m_aOther.begin(); it != m_aOther.end(); ++it)
    if (bEqualsNoCase(it->sName(), sName)) {
      m_aOther.erase(it);
      return true;
    }
  return false;
}

void CHeaderMap::Clear() {
  m_aKnown.clear();
  m_aOther.clear();
}

std::vector<std::string> SplitHeadLines(std::string_view sHead, std::size_t nFirstHeader) {
  std::vector<std::string> a;
  if (sHead.empty()) return a;
  std::size_t nPos = 0;
  // The <= lets the text after the last CRLF form a line of its own, so a head that ends in CRLF
  // yields a final empty line.
  while (nPos <= sHead.size()) {
    std::size_t nEnd = sHead.find("\r\n", nPos);
    if (nEnd == std::string_view::npos) nEnd = sHead.size();
    std::string_view sLine = sHead.substr(nPos, nEnd - nPos);
    // A line that starts with a blank or a tab continues the previous header, but only after
    // nFirstHeader lines, so the start line never takes a continuation. Example with nFirstHeader
    // 1: "X: a" followed by " b" becomes "X: a b".
    bool bFolded = a.size() > nFirstHeader && !sLine.empty() && (sLine[0] == ' ' || sLine[0] == '\t');
    if (bFolded) {
      a.back() += ' ';
      a.back() += svTrim(sLine);
    } else {
      a.emplace_back(sLine);
    }
    nPos = nEnd + 2;
  }
  return a;
}

namespace {
bool SameLength(const CHTTPHeader& h, std::string_view sNew) {
  // Parses the new value with the Content-Length rules and compares the parsed texts rather than
  // the raw lines.
  CHTTPHeader probe(kHdrContentLength, "Content-Length");
  probe.AddParsed(sNew);
  return probe.sValueText() == h.sValueText();
}
}  // namespace

bool bParseHeaderLines(const std::vector<std::string>& aLines, std::size_t nFirst, CHeaderMap& map,
                       CCookieJar* pJar, const SHeadLimits& limits, SHttpError& err) {
  // Example: with nFirst 1 and a limit of 100, a head of 102 lines fails.
  if (aLines.size() > nFirst + limits.nMaxHeaderLines) {
    std::string sLimit = std::to_string(limits.nMaxHeaderLines);
    return err.Fail(kErrTooLarge, NHostBridge::sMessageText(kMsgTooManyHeaders, sLimit.c_str()));
  }
  for (std::size_t i = nFirst; i < aLines.size(); ++i) {
    std::string_view sLine = aLines[i];
    std::size_t nColon = sLine.find(':');
    // A CR, LF or NUL inside a line rejects it; the view is built with length 3 so that the NUL is
    // part of the set.
    bool bControl = sLine.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
    if (bControl || nColon == std::string_view::npos || !bIsHeaderName(sLine.substr(0, nColon)))
      return err.Fail(kErrMalformed, kTextMalformed);
    std::string_view sName = sLine.substr(0, nColon);
    std::string_view sValue = svTrim(sLine.substr(nColon + 1));
    int nId = nHeaderId(sName);
    // With a jar, Set-Cookie lines go only into the jar; without one, they are kept as headers.
    if ((nId == kHdrSetCookie || nId == kHdrSetCookie2) && pJar) {
      pJar->bAddSetCookie(sValue);
      continue;
    }
    if (nId == kHdrContentLength) {
      const CHTTPHeader* pOld = map.pGet(nId);
      // A repeated Content-Length must carry the same value as the first one, or the message is
      // malformed.
      if (pOld && !SameLength(*pOld, sValue)) {
        return err.Fail(kErrMalformed, NHostBridge::sMessageText(kMsgBadLength, std::string(sValue).c_str()));
      }
    }
    if (nId)
      map.Set(nId, sValue, true);
    else
      map.SetByName(sName, sValue, true);
  }
  return true;
}

}  // namespace NHTTP
