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

bool CXmlDocument::SetDocument(std::string_view svText, std::uint32_t nCodePage) {
  if (m_dwDocFlags & (kDocReadStream | kDocWriteStream)) return false;
  return bTakeText(std::string(svText), nCodePage);
}

bool CXmlDocument::SetDocument(std::string&& sText, std::uint32_t nCodePage) {
  if (m_dwDocFlags & (kDocReadStream | kDocWriteStream)) return false;
  return bTakeText(std::move(sText), nCodePage);
}

bool CXmlDocument::SetDocument(const char* pszText, std::uint32_t nCodePage) {
  return SetDocument(std::string_view(pszText ? pszText : ""), nCodePage);
}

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

void CXmlDocument::Parse() {
  CXmlParser parser(*this);
  parser.Run();
}

void CXmlDocument::GetDocument(std::string& sOut) const {
  if (bIsUtf8()) {
    sOut = m_sText;
  } else {
    sOut = NText::AnsiToUtf8(m_sText);
  }
}

std::size_t CXmlDocument::nMemoryBytes() const { return m_sText.capacity() + m_index.nBytes(); }

// --- Cursor ---------------------------------------------------------------

void CXmlDocument::ResetPosition() { m_iParent = m_iMain = m_iChild = 0; }

std::string_view CXmlDocument::svLocal(std::string_view svTag) const {
  std::size_t n = svTag.find(':');
  return n == std::string_view::npos ? svTag : svTag.substr(n + 1);
}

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

std::uint32_t CXmlDocument::nFindAfter(std::uint32_t iParent, std::uint32_t iAfter, std::string_view svName,
                                       std::string_view svPrefix) const {
  if ((iAfter && !m_index.bValid(iAfter)) || (iParent && !m_index.bValid(iParent))) return 0;
  std::uint32_t i = iAfter ? m_index[iAfter].iNext : m_index[iParent].iFirstChild;
  for (; i; i = m_index[i].iNext) {
    if (bMatches(i, svName, svPrefix)) return i;
  }
  return 0;
}

bool CXmlDocument::FindElement(std::string_view svName, std::string_view svPrefix) {
  if (m_dwDocFlags & kDocWriteStream) return false;
  std::uint32_t i = nFindAfter(m_iParent, m_iMain, svName, svPrefix);
  if (!i) return false;
  m_iMain = i;
  m_iChild = 0;
  return true;
}

bool CXmlDocument::FindChildElement(std::string_view svName, std::string_view svPrefix) {
  if (m_dwDocFlags & kDocWriteStream) return false;
  if (!m_iMain && !FindElement()) return false;
  std::uint32_t i = nFindAfter(m_iMain, m_iChild, svName, svPrefix);
  if (!i) return false;
  m_iChild = i;
  return true;
}

bool CXmlDocument::IntoElement() {
  if (!m_iMain) return false;
  m_iParent = m_iMain;
  m_iMain = m_iChild;
  m_iChild = 0;
  return true;
}

bool CXmlDocument::OutOfElement() {
  if (!m_iParent || (m_dwDocFlags & kDocWriteStream)) return false;
  m_iChild = m_iMain;
  m_iMain = m_iParent;
  m_iParent = m_index[m_iParent].iParent;
  return true;
}

// --- Reading --------------------------------------------------------------

std::uint32_t CXmlDocument::nGetFirstChild(std::uint32_t iPos) const {
  return iPos == 0 || m_index.bValid(iPos) ? m_index[iPos].iFirstChild : 0;
}
std::uint32_t CXmlDocument::nGetNextSibling(std::uint32_t iPos) const {
  return m_index.bValid(iPos) ? m_index[iPos].iNext : 0;
}
std::uint32_t CXmlDocument::nGetParent(std::uint32_t iPos) const {
  return m_index.bValid(iPos) ? m_index[iPos].iParent : 0;
}

std::uint32_t CXmlDocument::nTagLength(std::uint32_t iPos) const {
  const SElement& e = m_index[iPos];
  std::uint32_t n = e.nTagLength();
  if (n != kTagLengthMask) return n;
  return static_cast<std::uint32_t>(nScanTagLength(m_sText.data() + e.nStart, m_sText.data() + e.nEnd()));
}

// Offset where the content ends: the end tag, or the element's end when it
// has none.
std::uint32_t CXmlDocument::nContentEnd(std::uint32_t iPos) const {
  const SElement& e = m_index[iPos];
  std::uint32_t nTag = nTagLength(iPos);
  if (e.bHas(kElemNoEndTag)) return e.nLength > nTag ? e.nEnd() : e.nStart + nTag;
  const char* p = m_sText.data() + e.nStart;
  const void* pLt = memrchr(p + nTag, '<', e.nLength - nTag);
  return pLt ? static_cast<std::uint32_t>(static_cast<const char*>(pLt) - m_sText.data()) : e.nEnd();
}

std::string_view CXmlDocument::svGetTagName(std::uint32_t iPos) const {
  if (!m_index.bValid(iPos)) return {};
  const SElement& e = m_index[iPos];
  const char* p = m_sText.data() + e.nStart + 1;
  const char* pEnd = m_sText.data() + e.nEnd();
  const char* q = pNameEnd(p, pEnd);
  return std::string_view(p, static_cast<std::size_t>(q - p));
}

std::string CXmlDocument::GetTagName(std::uint32_t iPos, bool bStripPrefix) const {
  std::string_view sv = svGetTagName(iPos);
  if (bStripPrefix || (m_dwDocFlags & kDocIgnorePrefix)) sv = svLocal(sv);
  return std::string(sv);
}

namespace {

// Appends the text of a stretch of content that holds no child element:
// references decoded, CDATA unchanged, comments and instructions skipped.
void AppendText(std::string& s, std::string_view sv, bool bUtf8) {
  while (!sv.empty()) {
    std::size_t nLt = sv.find('<');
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
    std::size_t nClose = sv.find(svClose, svOpen.size());
    std::size_t nInner = (nClose == std::string_view::npos ? sv.size() : nClose) - svOpen.size();
    if (svOpen[1] == '!' && svOpen[2] == '[') s.append(sv.substr(svOpen.size(), nInner));
    sv.remove_prefix(std::min(sv.size(), svOpen.size() + nInner + svClose.size()));
  }
}

}  // namespace

std::string_view CXmlDocument::svGetData(std::uint32_t iPos, std::string& sScratch) const {
  sScratch.clear();
  if (!m_index.bValid(iPos)) return {};
  const SElement& e = m_index[iPos];
  std::uint32_t nStart = e.nStart + nTagLength(iPos);
  std::uint32_t nEnd = nContentEnd(iPos);
  if (nEnd <= nStart) return {};
  std::string_view svText(m_sText);
  std::string_view svContent = svText.substr(nStart, nEnd - nStart);
  if (!e.iFirstChild && !std::memchr(svContent.data(), '<', svContent.size()) &&
      !std::memchr(svContent.data(), '&', svContent.size()))
    return svContent;
  std::uint32_t nPos = nStart;
  for (std::uint32_t i = e.iFirstChild; i; i = m_index[i].iNext) {
    if (m_index[i].nStart >= nPos)
      AppendText(sScratch, svText.substr(nPos, m_index[i].nStart - nPos), bIsUtf8());
    nPos = std::max(nPos, m_index[i].nEnd());
  }
  if (nPos < nEnd) AppendText(sScratch, svText.substr(nPos, nEnd - nPos), bIsUtf8());
  return sScratch;
}

std::string CXmlDocument::GetData(std::uint32_t iPos) const {
  std::string sScratch;
  std::string_view sv = svGetData(iPos, sScratch);
  if (sv.data() == sScratch.data()) return sScratch;
  return std::string(sv);
}

bool CXmlDocument::bNextAttribute(std::uint32_t iPos, std::size_t& nCursor, SAttributeView& attr) const {
  if (!m_index.bValid(iPos)) return false;
  const SElement& e = m_index[iPos];
  std::uint32_t nTag = e.nTagLength();
  std::size_t nTagEnd = e.nStart + (nTag != kTagLengthMask ? nTag : nTagLength(iPos));
  std::size_t nPos = nCursor;
  if (nPos == 0) {  // the first attribute follows the tag name
    const char* pText = m_sText.data();
    nPos = static_cast<std::size_t>(pNameEnd(pText + e.nStart + 1, pText + e.nEnd()) - pText);
  }
  SAttributeSpan a;
  if (nPos >= nTagEnd || !bScanAttribute(m_sText, nPos, nTagEnd, a)) return false;
  std::string_view svText(m_sText);
  attr.svName = svText.substr(a.nName, a.nNameEnd - a.nName);
  attr.svRawValue = svText.substr(a.nValue, a.nValueEnd - a.nValue);
  nCursor = a.nEnd;
  return true;
}

std::string_view CXmlDocument::svDecode(std::string_view svRaw, std::string& sScratch) const {
  if (!std::memchr(svRaw.data(), '&', svRaw.size())) return svRaw;
  sScratch.clear();
  AppendDecoded(sScratch, svRaw, bIsUtf8());
  return sScratch;
}

bool CXmlDocument::GetAttribute(std::uint32_t iPos, std::string_view svName, std::string& sValue) const {
  sValue.clear();
  bool bIgnoreCase = (m_dwDocFlags & kDocIgnoreCase) != 0;
  std::size_t nCursor = 0;
  SAttributeView a;
  while (bNextAttribute(iPos, nCursor, a)) {
    if (bEqualNames(a.svName, svName, bIgnoreCase)) {
      AppendDecoded(sValue, a.svRawValue, bIsUtf8());
      return true;
    }
  }
  return false;
}

std::string CXmlDocument::GetAttribute(std::uint32_t iPos, std::string_view svName, bool& bFound) const {
  std::string s;
  bFound = GetAttribute(iPos, svName, s);
  return s;
}

std::string CXmlDocument::GetAttribute(std::uint32_t iPos, std::string_view svName) const {
  std::string s;
  GetAttribute(iPos, svName, s);
  return s;
}

std::string CXmlDocument::GetAttributeName(std::uint32_t iPos, std::uint32_t n) const {
  std::size_t nCursor = 0;
  SAttributeView a;
  for (std::uint32_t k = 0; bNextAttribute(iPos, nCursor, a); ++k) {
    if (k == n) return std::string(a.svName);
  }
  return {};
}

std::string CXmlDocument::GetElementContent(std::uint32_t iPos) const {
  if (!m_index.bValid(iPos)) return {};
  std::uint32_t nStart = m_index[iPos].nStart + nTagLength(iPos);
  std::uint32_t nEnd = nContentEnd(iPos);
  return nEnd > nStart ? m_sText.substr(nStart, nEnd - nStart) : std::string();
}

bool CXmlDocument::GetSubDocument(std::string& sOut, std::uint32_t iPos) const {
  sOut.clear();
  if (!m_index.bValid(iPos)) return false;
  sOut = m_sText.substr(m_index[iPos].nStart, m_index[iPos].nLength);
  return true;
}

}  // namespace NXml
