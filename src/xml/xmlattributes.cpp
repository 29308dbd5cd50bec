// Attribute reads: the walk over views, and the calls that return strings,
// all on the one scanner of xmlchars.h.
#include <atomic>
#include <cstring>

#include "xml/xmlchars.h"
#include "xml/xmldocument.h"
#include "xml/xmlescape.h"

namespace NXml {

namespace {

// The attribute this thread read last. A caller who loops over
// GetAttributeName(i, 0, 1, 2...) and asks each value by its name would
// otherwise rescan the start tag from its beginning every time; from here
// attribute n + 1 is one scan away. Per thread, so that concurrent readers
// of one document share nothing; the stamp, text address and size tell
// whether the document changed since.
struct SLastAttribute {
  const void* pDoc;
  std::uint64_t nStamp;
  const char* pText;
  std::size_t nSize;
  std::uint32_t iPos;
  std::uint32_t n;
  SAttributeSpan span;
};
thread_local SLastAttribute t_last{};

// Offsets come from the scanner and lie inside the text: no check needed.
std::string_view svSpan(std::string_view svText, std::size_t nBegin, std::size_t nEnd) {
  return std::string_view(svText.data() + nBegin, nEnd - nBegin);
}

void AssignDecoded(std::string& sOut, std::string_view svRaw, bool bUtf8) {
  if (std::memchr(svRaw.data(), '&', svRaw.size())) {
    AppendDecoded(sOut, svRaw, bUtf8);
  } else {
    sOut.assign(svRaw);
  }
}

}  // namespace

std::uint64_t CXmlDocument::nNewStamp() {
  static std::atomic<std::uint64_t> s_nNext{1};
  return s_nNext.fetch_add(1, std::memory_order_relaxed);
}

// Offset after the ">" of a valid element's start tag.
inline std::size_t CXmlDocument::nStartTagEnd(std::uint32_t iPos) const {
  return m_index[iPos].nStart + nTagLength(iPos);
}

// Offset after a valid element's tag name, where its attributes begin.
inline std::size_t CXmlDocument::nFirstAttribute(std::uint32_t iPos) const { return nNameEnd(iPos); }

bool CXmlDocument::bNextAttribute(std::uint32_t iPos, std::size_t& nCursor, SAttributeView& attr) const {
  if (!m_index.bValid(iPos)) return false;
  std::size_t nTagEnd = nStartTagEnd(iPos);
  std::size_t nPos = nCursor ? nCursor : nFirstAttribute(iPos);
  SAttributeSpan a;
  if (nPos >= nTagEnd || !bScanAttribute(m_sText, nPos, nTagEnd, a)) return false;
  std::string_view svText(m_sText);
  attr.svName = svSpan(svText, a.nName, a.nNameEnd);
  attr.svRawValue = svSpan(svText, a.nValue, a.nValueEnd);
  nCursor = a.nEnd;
  return true;
}

std::string_view CXmlDocument::svDecode(std::string_view svRaw, std::string& sScratch) const {
  if (!std::memchr(svRaw.data(), '&', svRaw.size())) return svRaw;
  sScratch.clear();
  AppendDecoded(sScratch, svRaw, bIsUtf8());
  return sScratch;
}

bool CXmlDocument::bLastAttributeOf(std::uint32_t iPos) const {
  const SLastAttribute& last = t_last;
  return last.pDoc == this && last.iPos == iPos && last.nStamp == m_nStamp && last.pText == m_sText.data() &&
         last.nSize == m_sText.size();
}

void CXmlDocument::RememberAttribute(std::uint32_t iPos, std::uint32_t n, const SAttributeSpan& a) const {
  t_last = SLastAttribute{this, m_nStamp, m_sText.data(), m_sText.size(), iPos, n, a};
}

bool CXmlDocument::GetAttribute(std::uint32_t iPos, std::string_view svName, std::string& sValue) const {
  sValue.clear();
  if (!m_index.bValid(iPos)) return false;
  bool bIgnoreCase = (m_dwDocFlags & kDocIgnoreCase) != 0;
  std::string_view svText(m_sText);
  // The first attribute needs no scan when it was just read (no attribute
  // before it can hold the same name).
  if (bLastAttributeOf(iPos) && t_last.n == 0) {
    const SAttributeSpan& a = t_last.span;
    if (bEqualNames(svSpan(svText, a.nName, a.nNameEnd), svName, bIgnoreCase)) {
      AssignDecoded(sValue, svSpan(svText, a.nValue, a.nValueEnd), bIsUtf8());
      return true;
    }
  }
  std::size_t nPos = nFirstAttribute(iPos), nTagEnd = nStartTagEnd(iPos);
  SAttributeSpan a;
  for (std::uint32_t k = 0; nPos < nTagEnd && bScanAttribute(svText, nPos, nTagEnd, a); ++k) {
    if (bEqualNames(svSpan(svText, a.nName, a.nNameEnd), svName, bIgnoreCase)) {
      RememberAttribute(iPos, k, a);
      AssignDecoded(sValue, svSpan(svText, a.nValue, a.nValueEnd), bIsUtf8());
      return true;
    }
    nPos = a.nEnd;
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
  if (!m_index.bValid(iPos)) return {};
  std::size_t nTagEnd = nStartTagEnd(iPos);
  std::size_t nPos;
  std::uint32_t k;
  if (bLastAttributeOf(iPos) && t_last.n <= n) {
    const SAttributeSpan& a = t_last.span;
    if (t_last.n == n) return std::string(svSpan(m_sText, a.nName, a.nNameEnd));
    nPos = a.nEnd;
    k = t_last.n + 1;
  } else {
    nPos = nFirstAttribute(iPos);
    k = 0;
  }
  SAttributeSpan a;
  for (; nPos < nTagEnd && bScanAttribute(m_sText, nPos, nTagEnd, a); ++k) {
    if (k == n) {
      RememberAttribute(iPos, n, a);
      return std::string(svSpan(m_sText, a.nName, a.nNameEnd));
    }
    nPos = a.nEnd;
  }
  return {};
}

}  // namespace NXml
