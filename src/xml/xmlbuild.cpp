// Building: adding elements and fragments, attributes, data and removal.
// Every change edits the text in place and shifts the index; nothing is
// parsed again except a fragment being added.
#include <cstdio>

#include "webservice/hostvariant.h"
#include "xml/xmlchars.h"
#include "xml/xmldocument.h"
#include "xml/xmlencoding.h"
#include "xml/xmlescape.h"

namespace NXml {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

void AppendCData(std::string& s, std::string_view svData) {
  // "]]>" inside the data would end the section: split it across two.
  s += "<![CDATA[";
  for (std::size_t n = svData.find("]]>"); n != std::string_view::npos; n = svData.find("]]>")) {
    s.append(svData.substr(0, n));
    s += "]]]]><![CDATA[>";
    svData.remove_prefix(n + 3);
  }
  s.append(svData);
  s += "]]>";
}

}  // namespace

bool CXmlDocument::Splice(std::uint32_t nPos, std::uint32_t nRemoved, std::string_view svInsert) {
  if (m_sText.size() - nRemoved + svInsert.size() >= kMaxDocumentSize) return false;
  m_sText.replace(nPos, nRemoved, svInsert);
  m_nStamp = nNewStamp();
  m_index.Shift(nPos, nRemoved, static_cast<std::uint32_t>(svInsert.size()));
  return true;
}

// "<a/>", as opposed to a start tag never ended.
bool CXmlDocument::bSelfClosed(std::uint32_t iPos) const {
  const SElement& e = m_index[iPos];
  std::uint32_t nTag = nTagLength(iPos);
  return e.bHas(kElemNoEndTag) && e.nLength == nTag && nTag >= 3 && m_sText[e.nStart + nTag - 2] == '/';
}

// "<a/>" (or "<a />") becomes "<a></a>" so that it can take content.
bool CXmlDocument::bOpenEmptyElement(std::uint32_t iPos) {
  SElement& e = m_index[iPos];
  std::uint32_t nTagEnd = e.nStart + nTagLength(iPos);
  std::uint32_t nSlash = nTagEnd - 2;
  while (nSlash > e.nStart + 1 && bXmlSpace(m_sText[nSlash - 1])) --nSlash;
  std::string sClose = "></";
  sClose += svGetTagName(iPos);
  sClose += '>';
  std::uint32_t nNewTagLength = nSlash + 1 - e.nStart;
  if (!Splice(nSlash, nTagEnd - nSlash, sClose)) return false;
  SElement& e2 = m_index[iPos];
  e2.SetTagLength(nNewTagLength);
  e2.dwTagInfo &= ~kElemNoEndTag;
  return true;
}

// Where a new element goes at level iParent next to iRef, and its neighbours.
// The parent is opened first when it is an empty element.
std::uint32_t CXmlDocument::nInsertionPoint(std::uint32_t iParent, std::uint32_t iRef, bool bBefore,
                                            std::uint32_t& iPrev, std::uint32_t& iNext) {
  if (iRef) {
    iPrev = bBefore ? m_index[iRef].iPrev : iRef;
    iNext = bBefore ? iRef : m_index[iRef].iNext;
    return bBefore ? m_index[iRef].nStart : m_index[iRef].nEnd();
  }
  iPrev = iNext = 0;
  std::uint32_t iLast = 0;
  for (std::uint32_t i = m_index[iParent].iFirstChild; i; i = m_index[i].iNext) iLast = i;
  if (bBefore && m_index[iParent].iFirstChild) {
    iNext = m_index[iParent].iFirstChild;
    return m_index[iNext].nStart;
  }
  iPrev = iLast;
  if (iLast) return m_index[iLast].nEnd();
  if (iParent == 0) return static_cast<std::uint32_t>(m_sText.size());
  if (bSelfClosed(iParent) && !bOpenEmptyElement(iParent)) return kNoPlace;
  return nContentEnd(iParent);
}

// Inserts sMarkup (one element, or a parsed fragment) where the flags say,
// links its root and moves the cursor onto it.
bool CXmlDocument::bPlace(std::string_view svMarkup, bool bLineBreak, std::uint32_t dwFlags,
                          const CXmlDocument* pFragment) {
  bool bChild = (dwFlags & kAddChild) != 0;
  bool bBefore = (dwFlags & kAddBefore) != 0;
  std::uint32_t iParent = bChild ? m_iMain : m_iParent;
  std::uint32_t iRef = bChild ? m_iChild : m_iMain;
  std::uint32_t iPrev, iNext;
  std::uint32_t nPos = nInsertionPoint(iParent, iRef, bBefore, iPrev, iNext);
  if (nPos == kNoPlace) return false;
  // Inserted before a sibling, the break goes between the two; otherwise in
  // front, but not at the very start of the text or right after a break.
  bool bBreakAfter = bLineBreak && iNext && bBefore;
  bool bBreakBefore = bLineBreak && !bBreakAfter && nPos != 0 && m_sText[nPos - 1] != '\n';
  std::string sText;
  sText.reserve(svMarkup.size() + 2);
  if (bBreakBefore) sText += kLineBreak;
  sText += svMarkup;
  if (bBreakAfter) sText += kLineBreak;
  std::uint32_t nElemStart = nPos + (bBreakBefore ? 2 : 0);
  std::uint32_t i = m_index.iNew();
  if (!i || !Splice(nPos, 0, sText)) {
    if (i) m_index.Free(i);
    return false;
  }
  // Elements never ended run to where their content stops: when that is the
  // insertion point, the new element is inside them.
  for (std::uint32_t a = iParent; a && m_index[a].nEnd() == nPos; a = m_index[a].iParent) {
    m_index[a].nLength += static_cast<std::uint32_t>(sText.size());
  }
  if (pFragment) {
    GraftChildren(*pFragment, i, nElemStart);
  } else {
    SElement& e = m_index[i];
    e.nStart = nElemStart;
    e.nLength = static_cast<std::uint32_t>(svMarkup.size());
    std::uint32_t nTag =
        static_cast<std::uint32_t>(nScanTagLength(svMarkup.data(), svMarkup.data() + svMarkup.size()));
    e.SetTagLength(nTag);
    if (nTag == svMarkup.size()) e.dwTagInfo |= kElemNoEndTag;
  }
  SElement& e = m_index[i];
  e.iParent = iParent;
  e.iPrev = iPrev;
  e.iNext = iNext;
  if (iPrev) {
    m_index[iPrev].iNext = i;
  } else {
    m_index[iParent].iFirstChild = i;
  }
  if (iNext) m_index[iNext].iPrev = i;
  if (bChild) {
    m_iChild = i;
  } else {
    m_iMain = i;
    m_iChild = 0;
  }
  return true;
}

bool CXmlDocument::bInsert(std::string_view svName, std::string_view svPrefix, std::string_view svData,
                           std::uint32_t dwFlags) {
  if (!bBuildingAllowed() || svName.empty()) return false;
  if ((dwFlags & kAddNoEndTag) && !svData.empty()) return false;
  if ((dwFlags & kAddChild) && (!m_iMain || (m_dwDocFlags & kDocWriteStream))) return false;
  std::string sTag;
  if (!svPrefix.empty() && svName.find(':') == std::string_view::npos) {
    sTag.append(svPrefix);
    sTag += ':';
  }
  sTag.append(svName);
  std::string s;
  s.reserve(sTag.size() * 2 + svData.size() + 16);
  s += '<';
  s += sTag;
  if (dwFlags & kAddNoEndTag) {
    s += (dwFlags & kAddSpaceSlash) ? " />" : "/>";
  } else {
    s += '>';
    if (dwFlags & kAddCData) {
      AppendCData(s, svData);
    } else {
      AppendEscaped(s, svData, false);
    }
    s += "</";
    s += sTag;
    s += '>';
  }
  bool bLineBreak = !(dwFlags & kAddNoLineBreak) && !(m_dwDocFlags & kDocNoLineBreaks);
  return bPlace(s, bLineBreak, dwFlags, nullptr);
}

bool CXmlDocument::AddElement(std::string_view svName, std::string_view svPrefix, std::string_view svData,
                              std::uint32_t dwFlags) {
  return bInsert(svName, svPrefix, svData, dwFlags);
}

bool CXmlDocument::AddElement(std::string_view svName, std::string_view svPrefix, std::int32_t nData,
                              std::uint32_t dwFlags) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%d", nData);
  return bInsert(svName, svPrefix, std::string_view(buf, static_cast<std::size_t>(n)), dwFlags);
}

bool CXmlDocument::AddElement(std::string_view svName, std::string_view svPrefix, const CHostVariant& vData,
                              std::uint32_t dwFlags) {
  return bInsert(svName, svPrefix, vData.sText(), dwFlags);
}

bool CXmlDocument::AddSubDocument(std::string_view svXml, std::uint32_t dwFlags) {
  if (!bBuildingAllowed()) return false;
  if ((dwFlags & kAddChild) && (!m_iMain || (m_dwDocFlags & kDocWriteStream))) return false;
  CXmlDocument frag(m_nMode);
  frag.m_dwDocFlags = m_dwDocFlags & kDocIgnoreCase;
  frag.m_sText.assign(svXml);
  if (frag.m_sText.size() >= kMaxDocumentSize) return false;
  frag.Parse();
  if (!frag.bIsWellFormed()) return false;
  bool bLineBreak = !(dwFlags & kAddNoLineBreak) && !(m_dwDocFlags & kDocNoLineBreaks);
  return bPlace(svXml, bLineBreak, dwFlags, &frag);
}

// Copies the fragment's elements into the index: its root becomes record
// iRoot, every offset moves by the fragment's place in the text.
void CXmlDocument::GraftChildren(const CXmlDocument& frag, std::uint32_t iRoot, std::uint32_t nTextStart) {
  std::uint32_t iFragRoot = frag.m_index[0].iFirstChild;
  std::vector<std::uint32_t> aMap(frag.m_index.nUsed(), 0);
  aMap[iFragRoot] = iRoot;
  // Pre-order: a parent is always mapped before its children.
  for (std::uint32_t j = iFragRoot; j; j = frag.nNextInWalk(j, 0)) {
    const SElement& src = frag.m_index[j];
    std::uint32_t i = aMap[j];
    if (!i) {
      i = m_index.iNew();
      aMap[j] = i;
    }
    SElement& dst = m_index[i];
    dst = src;
    dst.nStart = src.nStart + nTextStart;
    for (std::uint32_t c = src.iFirstChild; c; c = frag.m_index[c].iNext) {
      if (!aMap[c]) aMap[c] = m_index.iNew();
    }
    SElement& d = m_index[i];
    d.iParent = j == iFragRoot ? 0 : aMap[src.iParent];
    d.iFirstChild = aMap[src.iFirstChild];
    d.iNext = j == iFragRoot ? 0 : aMap[src.iNext];
    d.iPrev = j == iFragRoot ? 0 : aMap[src.iPrev];
  }
}

bool CXmlDocument::SetAttribute(std::uint32_t iPos, std::string_view svName, std::string_view svValue) {
  if (!bBuildingAllowed() || !m_index.bValid(iPos) || svName.empty()) return false;
  std::string sAttr(svName);
  sAttr += "=\"";
  AppendEscaped(sAttr, svValue, true);
  sAttr += '"';
  const SElement& e = m_index[iPos];
  std::uint32_t nTag = nTagLength(iPos);
  std::uint32_t nTagEnd = e.nStart + nTag;
  bool bIgnoreCase = (m_dwDocFlags & kDocIgnoreCase) != 0;
  std::size_t nCursor = e.nStart + 1 + svGetTagName(iPos).size();
  SAttributeSpan a;
  std::uint32_t nPos = 0, nRemoved = 0;
  while (nCursor < nTagEnd && bScanAttribute(m_sText, nCursor, nTagEnd, a)) {
    if (bEqualNames(std::string_view(m_sText).substr(a.nName, a.nNameEnd - a.nName), svName, bIgnoreCase)) {
      nPos = static_cast<std::uint32_t>(a.nName);
      nRemoved = static_cast<std::uint32_t>(a.nEnd - a.nName);
      break;
    }
    nCursor = a.nEnd;
  }
  if (nRemoved == 0) {
    // Before ">" or "/>" and the white space in front of them.
    nPos = nTagEnd - 1;
    if (bSelfClosed(iPos)) --nPos;
    while (nPos > e.nStart + 1 && bXmlSpace(m_sText[nPos - 1])) --nPos;
    sAttr.insert(0, 1, ' ');
  }
  std::uint32_t nNewTag = nTag - nRemoved + static_cast<std::uint32_t>(sAttr.size());
  if (!Splice(nPos, nRemoved, sAttr)) return false;
  m_index[iPos].SetTagLength(nNewTag);
  return true;
}

bool CXmlDocument::SetAttribute(std::uint32_t iPos, std::string_view svName, std::int64_t nValue) {
  return SetAttribute(iPos, svName, std::to_string(nValue));
}

bool CXmlDocument::SetData(std::uint32_t iPos, std::string_view svData, std::uint32_t dwFlags) {
  if (!bBuildingAllowed() || !m_index.bValid(iPos)) return false;
  if (bSelfClosed(iPos) && !bOpenEmptyElement(iPos)) return false;
  for (std::uint32_t c = m_index[iPos].iFirstChild; c;) {
    std::uint32_t iNext = m_index[c].iNext;
    FreeSubtree(c);
    c = iNext;
  }
  m_index[iPos].iFirstChild = 0;
  // A cursor that was inside the removed children comes back to the element.
  for (std::uint32_t i : {m_iParent, m_iMain, m_iChild}) {
    if (i && !m_index.bValid(i)) {
      m_iParent = m_index[iPos].iParent;
      m_iMain = iPos;
      m_iChild = 0;
      break;
    }
  }
  std::string s;
  if (dwFlags & kAddCData) {
    AppendCData(s, svData);
  } else {
    AppendEscaped(s, svData, false);
  }
  std::uint32_t nStart = m_index[iPos].nStart + nTagLength(iPos);
  return Splice(nStart, nContentEnd(iPos) - nStart, s);
}

void CXmlDocument::FreeSubtree(std::uint32_t iRoot) {
  std::vector<std::uint32_t> aTodo{iRoot};
  while (!aTodo.empty()) {
    std::uint32_t i = aTodo.back();
    aTodo.pop_back();
    for (std::uint32_t c = m_index[i].iFirstChild; c; c = m_index[c].iNext) aTodo.push_back(c);
    m_index.Free(i);
  }
}

bool CXmlDocument::RemoveElement() {
  if (m_dwDocFlags & (kDocReadStream | kDocWriteStream)) return false;
  if (!m_index.bValid(m_iMain)) return false;
  SElement e = m_index[m_iMain];
  if (e.iPrev) {
    m_index[e.iPrev].iNext = e.iNext;
  } else {
    m_index[e.iParent].iFirstChild = e.iNext;
  }
  if (e.iNext) m_index[e.iNext].iPrev = e.iPrev;
  FreeSubtree(m_iMain);
  // The line break that adding wrote before the element goes with it.
  std::uint32_t nStart = e.nStart;
  if (nStart >= 2 && m_sText.compare(nStart - 2, 2, kLineBreak) == 0) nStart -= 2;
  Splice(nStart, e.nEnd() - nStart, {});
  m_iMain = e.iPrev;
  m_iChild = 0;
  return true;
}

}  // namespace NXml
