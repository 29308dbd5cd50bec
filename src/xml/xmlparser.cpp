/*
 * Parses the document text in one pass into the element index, recording problems in the
 * document's result list. Run skips to each "<", and pMarkup dispatches on the next byte.
 * Comments, CDATA, processing instructions and DOCTYPE are skipped without records. Start tags
 * link a new record as the last child of the element on top of m_stack, whose bottom entry is the
 * document node 0. End tags usually close the top entry directly. Otherwise a per-name count of
 * open elements, built only on the first mismatch, finds the matching element deeper down, and the
 * elements above it are closed as unended. Finish closes whatever is still open at the end of the
 * text.
 */
#include "xml/xmlparser.h"

#include <cstring>

#include "xml/xmlchars.h"
#include "xml/xmldocument.h"

namespace NXml {

namespace {

// Bytes of 0x80 and above are accepted, so names in UTF-8 or ANSI letters can start. A digit, "-"
// or "." cannot start a name, so "<1" is a FirstTagSyntax problem.
bool bNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool bSpace(char c) { return bXmlSpace(c); }

const char* pFind(const char* p, const char* pEnd, std::string_view svWhat) {
  return static_cast<const char*>(
      memmem(p, static_cast<std::size_t>(pEnd - p), svWhat.data(), svWhat.size()));
}

bool bStartsWith(const char* p, const char* pEnd, std::string_view sv) {
  return static_cast<std::size_t>(pEnd - p) >= sv.size() && std::memcmp(p, sv.data(), sv.size()) == 0;
}

}  // namespace

CXmlParser::CXmlParser(CXmlDocument& doc)
    : m_doc(doc),
      m_pBegin(doc.m_sText.data()),
      m_pEnd(doc.m_sText.data() + doc.m_sText.size()),
      m_bIgnoreCase((doc.m_dwDocFlags & kDocIgnoreCase) != 0) {}

void CXmlParser::Run() {
  m_doc.m_index.Clear();
  m_stack.clear();
  // The bottom entry is the document node; top-level elements become its children.
  m_stack.push_back(SOpen{0, 0, 0});
  const char* p = m_pBegin;
  while (p < m_pEnd) {
    // Tags often follow each other directly: no search then.
    if (*p != '<') {
      p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(m_pEnd - p)));
      if (!p) break;
    }
    p = pMarkup(p);
  }
  Finish();
}

void CXmlParser::Problem(int eResult, const char* p, std::string_view svTag, std::uint32_t nOffset2) {
  m_doc.m_results.AddParseProblem(static_cast<EResult>(eResult), svTag, nOffset(p), nOffset2);
}

// p is at "<"; returns where scanning goes on.
const char* CXmlParser::pMarkup(const char* p) {
  if (p + 1 >= m_pEnd) {
    Problem(static_cast<int>(EResult::UnterminatedTagSyntax), p);
    return m_pEnd;
  }
  unsigned char c = static_cast<unsigned char>(p[1]);
  if (c == '/') return pEndTag(p);
  if (c == '!') return pExclamation(p);
  if (c == '?') return pProcessingInstruction(p);
  if (bNameStart(c)) return pStartTag(p);
  Problem(static_cast<int>(EResult::FirstTagSyntax), p);
  // Returning p + 1 leaves the "<" as text and scans on.
  return p + 1;
}

const char* CXmlParser::pExclamation(const char* p) {
  const char* q = p + 2;
  if (bStartsWith(q, m_pEnd, "--")) {
    const char* pClose = pFind(q + 2, m_pEnd, "-->");
    if (!pClose) {
      Problem(static_cast<int>(EResult::UnterminatedTagSyntax), p);
      return m_pEnd;
    }
    return pClose + 3;
  }
  if (q < m_pEnd && *q == '-') {
    Problem(static_cast<int>(EResult::CommentTagSyntax), p);
    return p + 1;
  }
  if (q < m_pEnd && *q == '[') {
    if (!bStartsWith(q, m_pEnd, "[CDATA[")) {
      Problem(static_cast<int>(EResult::CdataSectionSyntax), p);
      return p + 1;
    }
    const char* pClose = pFind(q + 7, m_pEnd, "]]>");
    if (!pClose) {
      Problem(static_cast<int>(EResult::UnterminatedTagSyntax), p);
      return m_pEnd;
    }
    return pClose + 3;
  }
  // "DOCTYPE" must be upper case.
  if (bStartsWith(q, m_pEnd, "DOCTYPE")) return pDoctype(p);
  Problem(static_cast<int>(EResult::ExclamationTagSyntax), p);
  return p + 1;
}

// "<!DOCTYPE name ... [ internal subset ] >", quotes respected.
const char* CXmlParser::pDoctype(const char* pTag) {
  // 9 skips "<!DOCTYPE".
  const char* p = pTag + 9;
  while (p < m_pEnd) {
    char c = *p;
    if (c == '>') return p + 1;
    if (c == '"' || c == '\'') {
      const char* pQuote =
          static_cast<const char*>(std::memchr(p + 1, c, static_cast<std::size_t>(m_pEnd - p - 1)));
      if (!pQuote) break;
      p = pQuote + 1;
    } else if (c == '[') {
      p = pInternalSubset(pTag, p + 1);
      // A null return means the problem is already recorded.
      if (!p) return m_pEnd;
    } else {
      ++p;
    }
  }
  Problem(static_cast<int>(EResult::UnterminatedTagSyntax), pTag);
  return m_pEnd;
}

// Markup declarations, processing instructions, comments and parameter
// entity references up to "]". Returns the position after "]", or null when
// the document ended (the problem is recorded).
const char* CXmlParser::pInternalSubset(const char* pTag, const char* p) {
  while (p < m_pEnd) {
    char c = *p;
    if (bSpace(c)) {
      ++p;
    } else if (c == ']') {
      return p + 1;
    } else if (c == '%') {
      const char* pSemi = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(m_pEnd - p)));
      if (!pSemi) break;
      p = pSemi + 1;
    } else if (bStartsWith(p, m_pEnd, "<!--")) {
      const char* pClose = pFind(p + 4, m_pEnd, "-->");
      if (!pClose) break;
      p = pClose + 3;
    } else if (bStartsWith(p, m_pEnd, "<?")) {
      const char* pClose = pFind(p + 2, m_pEnd, "?>");
      if (!pClose) break;
      p = pClose + 2;
    } else if (bStartsWith(p, m_pEnd, "<!")) {
      p += 2;
      while (p < m_pEnd && *p != '>') {
        if (*p == '"' || *p == '\'') {
          const char* pQuote =
              static_cast<const char*>(std::memchr(p + 1, *p, static_cast<std::size_t>(m_pEnd - p - 1)));
          // An unmatched quote sets p to the last byte, so the ++p below ends the loop.
          p = pQuote ? pQuote : m_pEnd - 1;
        }
        ++p;
      }
      if (p >= m_pEnd) break;
      ++p;
    } else {
      // Unknown content is reported once, and the whole subset is skipped to the next "]".
      Problem(static_cast<int>(EResult::DoctypeTagSyntax), p);
      const char* pClose =
          static_cast<const char*>(std::memchr(p, ']', static_cast<std::size_t>(m_pEnd - p)));
      if (!pClose) return m_pEnd;
      return pClose + 1;
    }
  }
  Problem(static_cast<int>(EResult::UnterminatedTagSyntax), pTag);
  return nullptr;
}

const char* CXmlParser::pProcessingInstruction(const char* p) {
  const char* pClose = pFind(p + 2, m_pEnd, "?>");
  if (!pClose) {
    Problem(static_cast<int>(EResult::UnterminatedTagSyntax), p);
    return m_pEnd;
  }
  return pClose + 2;
}

const char* CXmlParser::pStartTag(const char* pTag) {
  const char* p = pNameEnd(pTag + 1, m_pEnd);
  std::uint32_t nNameLength = static_cast<std::uint32_t>(p - pTag - 1);
  // Up to ">" outside quotes; "<" anywhere means the tag was never ended.
  while (p < m_pEnd) {
    p = pTagStop(p, m_pEnd);
    // Anything else pTagStop stops at is taken as an opening quote.
    if (p >= m_pEnd || *p == '<') break;
    if (*p == '>') {
      // "<a/>" is an empty element; its "/" sits just before ">".
      OpenElement(pTag, p + 1, nNameLength, p[-1] == '/');
      return p + 1;
    }
    char cQuote = *p++;
    p = pQuoteEnd(p, m_pEnd, cQuote);
    if (p >= m_pEnd || *p == '<') break;
    ++p;
  }
  Problem(static_cast<int>(EResult::UnterminatedTagSyntax), pTag);
  // Stopping at "<" lets that tag be parsed next; the broken start tag gets no record.
  return p < m_pEnd ? p : m_pEnd;
}

void CXmlParser::OpenElement(const char* pTag, const char* pTagEnd, std::uint32_t nNameLength, bool bEmpty) {
  CElementIndex& index = m_doc.m_index;
  // The record comes back zeroed, so its links start at 0 and need no reset.
  std::uint32_t i = index.iNew();
  if (i == 0) return;  // index full: the rest stays text
  SOpen& top = m_stack.back();
  SElement& e = index[i];
  e.nStart = nOffset(pTag);
  std::uint32_t nTagLength = static_cast<std::uint32_t>(pTagEnd - pTag);
  e.SetTagLength(nTagLength);
  e.SetNameLength(nNameLength);
  if (e.bHas(kElemIllFormed)) Problem(static_cast<int>(EResult::LongTagSyntax), pTag);
  e.iParent = top.iElem;
  e.iPrev = top.iLastChild;
  // The new record is appended after the parent's last child; the parent's first child is set only
  // for its first one, which may be the document node's.
  if (top.iLastChild) {
    index[top.iLastChild].iNext = i;
  } else {
    index[top.iElem].iFirstChild = i;
  }
  top.iLastChild = i;
  if (m_stack.size() == 1) {
    // A second top-level element is reported only once per parse.
    if (m_bHaveRoot && !m_bSiblingReported) {
      m_doc.m_results.AddParseProblem(EResult::RootHasSibling, {}, 0);
      m_bSiblingReported = true;
    }
    m_bHaveRoot = true;
  }
  if (bEmpty) {
    // Empty elements are complete at once and are never pushed.
    e.nLength = nTagLength;
    e.dwTagInfo |= kElemNoEndTag;
    return;
  }
  m_stack.push_back(SOpen{i, 0, nNameLength});
  // The counts are kept only after TrackNames has started them, and from then on every push and
  // pop updates them.
  if (m_bTrackNames) ++m_openNames[sKey(svOpenName(m_stack.back()))];
}

const char* CXmlParser::pEndTag(const char* pTag) {
  // Nearly always the end tag of the innermost open element, written
  // "</name>": closed without scanning its name.
  if (m_stack.size() > 1 && !m_bIgnoreCase) {
    const SOpen& o = m_stack.back();
    std::string_view svOpen = svOpenName(o);
    const char* pName = pTag + 2;
    // The size check keeps the ">" byte inside the text. This path needs exact "</name>" with no
    // spaces, and only runs without ignore-case, since memcmp compares case.
    if (static_cast<std::size_t>(m_pEnd - pName) > svOpen.size() && pName[svOpen.size()] == '>' &&
        std::memcmp(pName, svOpen.data(), svOpen.size()) == 0) {
      const char* pEnd = pName + svOpen.size() + 1;
      SElement& e = m_doc.m_index[o.iElem];
      e.nLength = nOffset(pEnd) - e.nStart;
      if (m_bTrackNames) --m_openNames[sKey(svOpen)];
      m_stack.pop_back();
      return pEnd;
    }
  }
  const char* p = pNameEnd(pTag + 2, m_pEnd);
  std::string_view svName(pTag + 2, static_cast<std::size_t>(p - pTag - 2));
  while (p < m_pEnd && bSpace(*p)) ++p;
  if (p >= m_pEnd || *p != '>') {
    Problem(static_cast<int>(EResult::UnterminatedTagSyntax), pTag);
    // A malformed end tag is left as text.
    return pTag + 1;
  }
  const char* pEnd = p + 1;
  if (svName.empty()) {
    Problem(static_cast<int>(EResult::FirstTagSyntax), pTag);
    return pEnd;
  }
  std::size_t nDepth = m_stack.size() - 1;
  if (nDepth == 0 || !bSameName(svOpenName(m_stack.back()), svName)) nDepth = nFindOpen(svName);
  if (nDepth == 0) {
    // With no open element of that name, the stack is unchanged.
    Problem(static_cast<int>(EResult::LoneEndTag), pTag, svName);
  } else {
    CloseTo(nDepth, pTag, pEnd);
  }
  return pEnd;
}

// Closes the open element at stack depth nDepth with the end tag
// [pEndTag, pEndTagEnd); the elements above it were never ended.
void CXmlParser::CloseTo(std::size_t nDepth, const char* pEndTag, const char* pEndTagEnd) {
  CElementIndex& index = m_doc.m_index;
  // Example: with a and then b open, "</a>" ends b where "</a>" begins and marks it as unended and
  // ill-formed, then ends a after ">".
  while (m_stack.size() - 1 > nDepth) {
    const SOpen& o = m_stack.back();
    SElement& e = index[o.iElem];
    e.nLength = nOffset(pEndTag) - e.nStart;
    e.dwTagInfo |= kElemNoEndTag | kElemIllFormed;
    Problem(static_cast<int>(EResult::UnendedStartTag), m_pBegin + e.nStart, svOpenName(o), nOffset(pEndTag));
    if (m_bTrackNames) --m_openNames[sKey(svOpenName(o))];
    m_stack.pop_back();
  }
  const SOpen& o = m_stack.back();
  SElement& e = index[o.iElem];
  e.nLength = nOffset(pEndTagEnd) - e.nStart;
  if (m_bTrackNames) --m_openNames[sKey(svOpenName(o))];
  m_stack.pop_back();
}

// Stack depth of the innermost open element of that name; 0 when none.
std::size_t CXmlParser::nFindOpen(std::string_view svName) {
  if (!m_bTrackNames) TrackNames();
  auto it = m_openNames.find(sKey(svName));
  // A name with no open count is rejected without walking the stack.
  if (it == m_openNames.end() || it->second == 0) return 0;
  for (std::size_t n = m_stack.size() - 1; n > 0; --n) {
    if (bSameName(svOpenName(m_stack[n]), svName)) return n;
  }
  return 0;
}

void CXmlParser::TrackNames() {
  m_bTrackNames = true;
  for (std::size_t n = 1; n < m_stack.size(); ++n) ++m_openNames[sKey(svOpenName(m_stack[n]))];
}

std::string CXmlParser::sKey(std::string_view svName) const {
  std::string s(svName);
  // Lowering here makes the keys agree with bSameName under ignore-case.
  if (m_bIgnoreCase) {
    for (char& c : s) c = LowerAscii(c);
  }
  return s;
}

std::string_view CXmlParser::svOpenName(const SOpen& o) const {
  // The length comes from SOpen, not the record's 7-bit field, so long names still match.
  return std::string_view(m_pBegin + m_doc.m_index[o.iElem].nStart + 1, o.nNameLength);
}

bool CXmlParser::bSameName(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  if (!m_bIgnoreCase) return std::memcmp(a.data(), b.data(), a.size()) == 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

void CXmlParser::Finish() {
  CElementIndex& index = m_doc.m_index;
  std::uint32_t nTextEnd = nOffset(m_pEnd);
  while (m_stack.size() > 1) {
    const SOpen& o = m_stack.back();
    SElement& e = index[o.iElem];
    // Elements still open run to the end of the text.
    e.nLength = nTextEnd - e.nStart;
    e.dwTagInfo |= kElemNoEndTag | kElemIllFormed;
    Problem(static_cast<int>(EResult::UnendedStartTag), m_pBegin + e.nStart, svOpenName(o), nTextEnd);
    m_stack.pop_back();
  }
  if (!m_bHaveRoot) m_doc.m_results.AddParseProblem(EResult::NoRootElement, {}, 0);
  // Swapping with an empty vector frees the stack's memory.
  std::vector<SOpen>().swap(m_stack);
}

}  // namespace NXml
