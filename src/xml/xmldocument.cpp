// Document state, cursor moves, finds and reads.
#include "xml/xmldocument.h"

#include <algorithm>
#include <cstring>

#include "foundation/codepage.h"
#include "xml/xmlchars.h"
#include "xml/xmlencoding.h"
#include "xml/xmlescape.h"
#include "xml/xmlparser.h"

namespace NXml {

CXmlDocument::CXmlDocument(std::uint8_t nMode) : m_nMode(nMode) {}
CXmlDocument::~CXmlDocument() = default;
CXmlDocument::CXmlDocument(const CXmlDocument&) = default;
CXmlDocument& CXmlDocument::operator=(const CXmlDocument&) = default;
CXmlDocument::CXmlDocument(CXmlDocument&&) noexcept = default;
CXmlDocument& CXmlDocument::operator=(CXmlDocument&&) noexcept = default;

// On a read or write stream this returns before anything changes, so the text, index, cursor and
// result list all stay as they were. The view is copied into an owned string so bTakeText can
// convert it in place.
bool CXmlDocument::SetDocument(std::string_view svText, std::uint32_t nCodePage) {
  if (m_dwDocFlags & (kDocReadStream | kDocWriteStream)) return false;
  return bTakeText(std::string(svText), nCodePage);
}

// Moves the caller's buffer in, avoiding the copy the view overload makes.
bool CXmlDocument::SetDocument(std::string&& sText, std::uint32_t nCodePage) {
  if (m_dwDocFlags & (kDocReadStream | kDocWriteStream)) return false;
  return bTakeText(std::move(sText), nCodePage);
}

// A null pointer is taken as an empty text, which is then parsed like any other.
bool CXmlDocument::SetDocument(const char* pszText, std::uint32_t nCodePage) {
  return SetDocument(std::string_view(pszText ? pszText : ""), nCodePage);
}

// The result list is cleared first, so it holds only this call's conversion and parse results.
// Conversion runs before the size check, so the limit applies to the converted text. Saved
// positions are dropped and the cursor reset before Parse, since old indexes would name elements
// of the previous document. When the size check fails, m_sText and the index still hold the
// previous document.
bool CXmlDocument::bTakeText(std::string&& sText, std::uint32_t nCodePage) {
  m_results.Clear();
  ConvertToMode(sText, nCodePage, bIsUtf8(), m_results);
  if (sText.size() >= kMaxDocumentSize) {
    m_results.Add(SResult(EResult::FileError, "document larger than 4 GiB"));
    return false;
  }
  m_sText = std::move(sText);
  m_savedPositions.clear();
  ResetPosition();
  Parse();
  return bIsWellFormed();
}

// A fresh stamp marks the text and index as changed, so this document no longer shares its stamp
// with a copy made earlier. The parser fills the index through its friend access.
void CXmlDocument::Parse() {
  m_nStamp = nNewStamp();
  CXmlParser parser(*this);
  parser.Run();
}

// In UTF-8 mode the text is copied as it is; otherwise it is converted from ANSI, so the output is
// UTF-8 either way.
void CXmlDocument::GetDocument(std::string& sOut) const {
  if (bIsUtf8()) {
    sOut = m_sText;
  } else {
    sOut = NText::AnsiToUtf8(m_sText);
  }
}

// Capacity is counted rather than size, so spare room the string reserves beyond its text is
// included.
std::size_t CXmlDocument::nMemoryBytes() const { return m_sText.capacity() + m_index.nBytes(); }

// --- Cursor ---------------------------------------------------------------

void CXmlDocument::ResetPosition() { m_iParent = m_iMain = m_iChild = 0; }

// Splits at the first colon, so "a:b:c" gives "b:c"; a tag without a colon is returned whole.
std::string_view CXmlDocument::svLocal(std::string_view svTag) const {
  std::size_t n = svTag.find(':');
  return n == std::string_view::npos ? svTag : svTag.substr(n + 1);
}

// An empty name matches any element. With prefix "soap" and name "Body", the tag must be exactly 9
// bytes with ':' at offset 4, so "soapx:Body" and "soap:Bodyx" fail on the length test. A name
// that already holds ':' skips both the prefix rule and the kDocIgnorePrefix rule and is compared
// whole.
bool CXmlDocument::bMatches(std::uint32_t iPos, std::string_view svName, std::string_view svPrefix) const {
  if (svName.empty()) return true;
  std::string_view svTag = svGetTagName(iPos);
  bool bIgnoreCase = (m_dwDocFlags & kDocIgnoreCase) != 0;
  bool bBareName = svName.find(':') == std::string_view::npos;
  if (!svPrefix.empty() && bBareName) {
    return svTag.size() == svPrefix.size() + 1 + svName.size() && svTag[svPrefix.size()] == ':' &&
           bEqualNames(svTag.substr(0, svPrefix.size()), svPrefix, bIgnoreCase) &&
           bEqualNames(svTag.substr(svPrefix.size() + 1), svName, bIgnoreCase);
  }
  if ((m_dwDocFlags & kDocIgnorePrefix) && bBareName) return bEqualNames(svLocal(svTag), svName, bIgnoreCase);
  return bEqualNames(svTag, svName, bIgnoreCase);
}

// Starts after iAfter when it is set, else at the first child of iParent (0 stands for the
// document). An index that bValid rejects gives 0. Without a name, the first candidate is returned
// unchecked and nFindFrom is not called.
inline std::uint32_t CXmlDocument::nFindAfter(std::uint32_t iParent, std::uint32_t iAfter,
                                              std::string_view svName, std::string_view svPrefix) const {
  if ((iAfter && !m_index.bValid(iAfter)) || (iParent && !m_index.bValid(iParent))) return 0;
  std::uint32_t i = iAfter ? m_index[iAfter].iNext : m_index[iParent].iFirstChild;
  return svName.empty() ? i : nFindFrom(i, svName, svPrefix);
}

// Kept out of line: inlined, its registers would burden every find without
// a name, the walk's step.
__attribute__((noinline)) std::uint32_t CXmlDocument::nFindFrom(std::uint32_t i, std::string_view svName,
                                                                std::string_view svPrefix) const {
  // Follows sibling links until a match is found or the 0 that ends the level.
  for (; i; i = m_index[i].iNext) {
    if (bMatches(i, svName, svPrefix)) return i;
  }
  return 0;
}

// Continues after m_iMain, so repeated calls with one name step through the matches in order. With
// three <item> siblings, each call reaches the next one, and a fourth call returns false with the
// third still main.
bool CXmlDocument::FindElement(std::string_view svName, std::string_view svPrefix) {
  if (m_dwDocFlags & kDocWriteStream) return false;
  std::uint32_t i = nFindAfter(m_iParent, m_iMain, svName, svPrefix);
  if (!i) return false;
  m_iMain = i;
  m_iChild = 0;
  return true;
}

// Without a main element, the first element of the level is made main, and that move stays even if
// the child search then fails.
bool CXmlDocument::FindChildElement(std::string_view svName, std::string_view svPrefix) {
  if (m_dwDocFlags & kDocWriteStream) return false;
  if (!m_iMain && !FindElement()) return false;
  std::uint32_t i = nFindAfter(m_iMain, m_iChild, svName, svPrefix);
  if (!i) return false;
  m_iChild = i;
  return true;
}

// Succeeds even without a child position. Main is then left at 0, so the next FindElement starts
// at the first child of the old main.
bool CXmlDocument::IntoElement() {
  if (!m_iMain) return false;
  m_iParent = m_iMain;
  m_iMain = m_iChild;
  m_iChild = 0;
  return true;
}

// The element being left becomes the child position, so a following FindChildElement continues
// after it.
bool CXmlDocument::OutOfElement() {
  if (!m_iParent || (m_dwDocFlags & kDocWriteStream)) return false;
  m_iChild = m_iMain;
  m_iMain = m_iParent;
  m_iParent = m_index[m_iParent].iParent;
  return true;
}

// --- Reading --------------------------------------------------------------

std::uint32_t CXmlDocument::nGetFirstChild(std::uint32_t iPos) const {
  // Position 0 stands for the document, so its first child is the first top-level element.
  return iPos == 0 || m_index.bValid(iPos) ? m_index[iPos].iFirstChild : 0;
}
std::uint32_t CXmlDocument::nGetNextSibling(std::uint32_t iPos) const {
  return m_index.bValid(iPos) ? m_index[iPos].iNext : 0;
}
std::uint32_t CXmlDocument::nGetParent(std::uint32_t iPos) const {
  return m_index.bValid(iPos) ? m_index[iPos].iParent : 0;
}

// Reached from nTagLength when the stored length is saturated at kTagLengthMask. The scan starts
// at '<' and is bounded by the element's end.
std::uint32_t CXmlDocument::nRescanTagLength(std::uint32_t iPos) const {
  const SElement& e = m_index[iPos];
  return static_cast<std::uint32_t>(nScanTagLength(m_sText.data() + e.nStart, m_sText.data() + e.nEnd()));
}

// Offset where the content ends: the end tag, or the element's end when it
// has none.
std::uint32_t CXmlDocument::nContentEnd(std::uint32_t iPos) const {
  // For an element without an end tag, content ends at the element's end when it runs past its
  // start tag, else right after the tag. Otherwise the last '<' after the start tag begins the end
  // tag. For "<a>xy</a>" at offset 0, the tag length is 3 and the last '<' is at 5, so the content
  // is [3,5).
  const SElement& e = m_index[iPos];
  std::uint32_t nTag = nTagLength(iPos);
  if (e.bHas(kElemNoEndTag)) return e.nLength > nTag ? e.nEnd() : e.nStart + nTag;
  const char* p = m_sText.data() + e.nStart;
  const void* pLt = memrchr(p + nTag, '<', e.nLength - nTag);
  return pLt ? static_cast<std::uint32_t>(static_cast<const char*>(pLt) - m_sText.data()) : e.nEnd();
}

// Scans the name from just after '<', stopping at the element's end; the result is an offset into
// the text, not a length.
std::uint32_t CXmlDocument::nScanNameEnd(std::uint32_t iPos) const {
  const SElement& e = m_index[iPos];
  const char* pText = m_sText.data();
  return static_cast<std::uint32_t>(pNameEnd(pText + e.nStart + 1, pText + e.nEnd()) - pText);
}

// The view starts after '<' and runs to nNameEnd, keeping any prefix, unlike GetTagName under
// kDocIgnorePrefix.
std::string_view CXmlDocument::svGetTagName(std::uint32_t iPos) const {
  if (!m_index.bValid(iPos)) return {};
  std::uint32_t nStart = m_index[iPos].nStart + 1;
  return std::string_view(m_sText.data() + nStart, nNameEnd(iPos) - nStart);
}

// kDocIgnorePrefix strips the prefix even when bStripPrefix is false.
std::string CXmlDocument::GetTagName(std::uint32_t iPos, bool bStripPrefix) const {
  std::string_view sv = svGetTagName(iPos);
  if (bStripPrefix || (m_dwDocFlags & kDocIgnorePrefix)) sv = svLocal(sv);
  return std::string(sv);
}

namespace {

// Appends the text of a stretch of content that holds no child element:
// references decoded, CDATA unchanged, comments and instructions skipped.
void AppendText(std::string& s, std::string_view sv, bool bUtf8) {
  // Each pass copies the text up to the next '<' with references decoded, then handles one
  // construct. A '<' that opens no CDATA section, comment or instruction is copied as it is, and
  // the scan moves on by one byte.
  while (!sv.empty()) {
    std::size_t nLt = sv.find('<');
    // substr with npos takes the whole rest, so the last stretch is decoded here before the
    // return.
    AppendDecoded(s, sv.substr(0, nLt), bUtf8);
    if (nLt == std::string_view::npos) return;
    sv.remove_prefix(nLt);
    std::string_view svOpen, svClose;
    if (sv.starts_with("<![CDATA[")) {
      svOpen = "<![CDATA[", svClose = "]]>";
    } else if (sv.starts_with("<!--")) {
      svOpen = "<!--", svClose = "-->";
    } else if (sv.starts_with("<?")) {
      svOpen = "<?", svClose = "?>";
    } else {
      s += '<';
      sv.remove_prefix(1);
      continue;
    }
    // The close is searched for only after the opener, so "<!-->" is not closed by its own dashes.
    // An unclosed construct runs to the end of sv. For "<![CDATA[a<b]]>c", nInner is 3, "a<b" is
    // appended, and 9+3+3 = 15 bytes are removed, leaving "c".
    std::size_t nClose = sv.find(svClose, svOpen.size());
    std::size_t nInner = (nClose == std::string_view::npos ? sv.size() : nClose) - svOpen.size();
    // Only CDATA, whose opener starts "<![", keeps its inner bytes; comment and instruction bodies
    // are dropped.
    if (svOpen[1] == '!' && svOpen[2] == '[') s.append(sv.substr(svOpen.size(), nInner));
    // min stops an unclosed construct from removing past the end, since its svClose was never
    // present.
    sv.remove_prefix(std::min(sv.size(), svOpen.size() + nInner + svClose.size()));
  }
}

}  // namespace

// The content of a valid element as [nStart, nEnd); true when it is plain
// text that needs no decoding (no child, no markup, no reference).
inline bool CXmlDocument::bContent(std::uint32_t iPos, std::uint32_t& nStart, std::uint32_t& nEnd) const {
  const SElement& e = m_index[iPos];
  // Content starts right after the start tag.
  nStart = e.nStart + nTagLength(iPos);
  // Never past the text, even should an edit have left a length too long.
  nEnd = std::min(nContentEnd(iPos), static_cast<std::uint32_t>(m_sText.size()));
  // Empty content counts as plain; callers then return an empty result without decoding.
  if (nEnd <= nStart) return true;
  const char* pText = m_sText.data();
  return !e.iFirstChild &&
         pFindMarkupOrReference(pText + nStart, pText + nEnd, pText + m_sText.size()) == pText + nEnd;
}

void CXmlDocument::AppendContentText(std::string& sOut, std::uint32_t iPos, std::uint32_t nStart,
                                     std::uint32_t nEnd) const {
  // Walks the children in order and decodes only the gaps between them, so "<a>x<b/>y</a>" gives
  // AppendText on "x" and on "y". nPos never moves backwards, so overlapping child ranges are not
  // read twice.
  std::string_view svText(m_sText);
  std::uint32_t nPos = nStart;
  for (std::uint32_t i = m_index[iPos].iFirstChild; i; i = m_index[i].iNext) {
    if (m_index[i].nStart > nPos) AppendText(sOut, svText.substr(nPos, m_index[i].nStart - nPos), bIsUtf8());
    nPos = std::max(nPos, m_index[i].nEnd());
  }
  // The tail after the last child, up to the content end.
  if (nPos < nEnd) AppendText(sOut, svText.substr(nPos, nEnd - nPos), bIsUtf8());
}

// Plain content is returned as a view into m_sText with no copy. Only content with children,
// markup or references is built in sScratch, which is cleared first so an earlier value never
// shows through.
std::string_view CXmlDocument::svGetData(std::uint32_t iPos, std::string& sScratch) const {
  sScratch.clear();
  if (!m_index.bValid(iPos)) return {};
  std::uint32_t nStart, nEnd;
  if (bContent(iPos, nStart, nEnd))
    return nEnd > nStart ? std::string_view(m_sText).substr(nStart, nEnd - nStart) : std::string_view();
  AppendContentText(sScratch, iPos, nStart, nEnd);
  return sScratch;
}

// Takes the same two paths as svGetData but always returns an owned string.
std::string CXmlDocument::GetData(std::uint32_t iPos) const {
  if (!m_index.bValid(iPos)) return {};
  std::uint32_t nStart, nEnd;
  if (bContent(iPos, nStart, nEnd))
    return nEnd > nStart ? std::string(m_sText.data() + nStart, nEnd - nStart) : std::string();
  std::string s;
  // Decoding only shortens a leaf's text; around children the text is
  // usually a little white space, so no guess is made there.
  if (!m_index[iPos].iFirstChild) s.reserve(nEnd - nStart);
  AppendContentText(s, iPos, nStart, nEnd);
  return s;
}

// Raw bytes from after the start tag to the content end, markup and references undecoded. It is
// empty when the content end is not past the start tag.
std::string CXmlDocument::GetElementContent(std::uint32_t iPos) const {
  if (!m_index.bValid(iPos)) return {};
  std::uint32_t nStart = m_index[iPos].nStart + nTagLength(iPos);
  std::uint32_t nEnd = nContentEnd(iPos);
  return nEnd > nStart ? m_sText.substr(nStart, nEnd - nStart) : std::string();
}

// sOut is emptied first, so a failed call leaves nothing from an earlier one. The slice runs from
// '<' over nLength bytes, end tag included.
bool CXmlDocument::GetSubDocument(std::string& sOut, std::uint32_t iPos) const {
  sOut.clear();
  if (!m_index.bValid(iPos)) return false;
  sOut = m_sText.substr(m_index[iPos].nStart, m_index[iPos].nLength);
  return true;
}

}  // namespace NXml
