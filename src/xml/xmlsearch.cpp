// Saved positions and the depth-first searches.
#include "foundation/textutil.h"
#include "xml/xmldocument.h"

namespace NXml {

namespace {
// Key under which bFindDescendantElem saves its starting position, in the same map as positions
// saved under caller-chosen names.
constexpr std::string_view kDescendantRoot = "s-bFindDescendantElem-root";
}

bool CXmlDocument::SavePosition(std::string_view svName) {
  // Refused for an empty name or while a read or write stream is active. An existing entry with
  // the same name is overwritten. nSet marks with bits 1, 2 and 4 which of parent, main and child
  // are nonzero.
  if (svName.empty() || (m_dwDocFlags & (kDocReadStream | kDocWriteStream))) return false;
  std::uint8_t nSet = (m_iParent ? 1 : 0) | (m_iMain ? 2 : 0) | (m_iChild ? 4 : 0);
  m_savedPositions[std::string(svName)] = SSavedPosition{m_iParent, m_iMain, m_iChild, nSet};
  return true;
}

bool CXmlDocument::RestorePosition(std::string_view svName) {
  auto it = m_savedPositions.find(std::string(svName));
  if (it == m_savedPositions.end()) return false;
  const SSavedPosition& s = it->second;
  // All or nothing: if any nonzero saved index is no longer valid, nothing changes and false is
  // returned. Zero indexes are always accepted.
  for (std::uint32_t i : {s.iParent, s.iMain, s.iChild}) {
    if (i && !m_index.bValid(i)) return false;
  }
  m_iParent = s.iParent;
  m_iMain = s.iMain;
  m_iChild = s.iChild;
  return true;
}

// The element after i in a pre-order walk that never climbs to iStop or above.
std::uint32_t CXmlDocument::nNextInWalk(std::uint32_t i, std::uint32_t iStop) const {
  // Pre-order step: first child, otherwise the next sibling, otherwise climb to the parent and try
  // its sibling. If i has no child and no sibling and its parent is iStop, the result is 0, so the
  // walk stays inside iStop's subtree.
  if (m_index[i].iFirstChild) return m_index[i].iFirstChild;
  while (i != iStop && i != 0) {
    if (m_index[i].iNext) return m_index[i].iNext;
    i = m_index[i].iParent;
  }
  return 0;
}

bool CXmlDocument::bTagEquals(std::uint32_t iPos, std::string_view svName, std::uint32_t dwCompare) const {
  std::string_view svTag = svGetTagName(iPos);
  // With the ignore-prefix flag set, a requested name without a colon is compared against the
  // tag's local part only.
  if ((m_dwDocFlags & kDocIgnorePrefix) && svName.find(':') == std::string_view::npos) svTag = svLocal(svTag);
  return svTag.size() == svName.size() && NText::CompareText(svTag, svName, dwCompare) == 0;
}

bool CXmlDocument::FindDescendant(std::string_view svName, std::string_view svSaveName) {
  if (m_dwDocFlags & kDocWriteStream) return false;
  // Walks the whole tree from index 0's first child, using 0 as the stop. The comparison ignores
  // case and accents.
  for (std::uint32_t i = m_index[0].iFirstChild; i; i = nNextInWalk(i, 0)) {
    if (!bTagEquals(i, svName, NText::kCompareIgnoreCaseAndAccents)) continue;
    m_iParent = m_index[i].iParent;
    m_iMain = i;
    m_iChild = 0;
    if (!svSaveName.empty()) SavePosition(svSaveName);
    return true;
  }
  return false;
}

bool CXmlDocument::bFindDescendantElem(std::string_view svName) {
  if (m_dwDocFlags & kDocWriteStream) return false;
  SavePosition(kDescendantRoot);
  std::uint32_t iStop = m_iParent;
  // The scope is the current parent's subtree. With a main element set, the search starts after it
  // in pre-order, so its own descendants come first. The match ignores case only, not accents.
  std::uint32_t i = m_iMain ? nNextInWalk(m_iMain, iStop) : m_index[m_iParent].iFirstChild;
  for (; i; i = nNextInWalk(i, iStop)) {
    if (!bTagEquals(i, svName, NText::kCompareIgnoreCase)) continue;
    m_iParent = m_index[i].iParent;
    m_iMain = i;
    m_iChild = 0;
    return true;
  }
  return false;
}

}  // namespace NXml
