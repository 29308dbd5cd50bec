// Cursor moves of CJSON: into and out of containers, by name, by index, and
// saved positions.
#include <string>

#include "json/json.h"
#include "json/jsonerrors.h"

namespace NJSON {

// Current node, its container and its index there.
void CJSON::MoveTo(std::uint32_t nNode) {
  // Container and index come from the node's own parent fields; the root gets no container and
  // index -1.
  const CNoeudJSON& nd = m_tree.node(nNode);
  m_nCurrent = nNode;
  m_nContainer = nd.nParent;
  m_nIndex = nd.nParent == kNoNode ? -1 : static_cast<int>(nd.nIndexInParent);
}

// The empty-document check comes before the no-node check, so each case gets its own reason.
bool CJSON::bIntoElem() {
  ClearError();
  if (m_tree.bEmpty()) return bFailCursor(kMsgIntoElem, kMsgNoDocument);
  const CNoeudJSON* p = pCurrent();
  if (!p) return bFailCursor(kMsgIntoElem, kMsgNoCurrentNode);
  if (p->nKind == kKindValue) return bFailCursor(kMsgIntoElem, kMsgNotContainer);
  m_nContainer = m_nCurrent;
  m_nCurrent = kNoNode;
  // Index -1 makes the next bFindElem() take child 0.
  m_nIndex = -1;
  return true;
}

// The container becomes current again; its index comes from the tree, so a
// cleared or restored stack cannot leave the cursor pointing elsewhere.
bool CJSON::bOutOfElem() {
  ClearError();
  if (m_tree.bEmpty()) return bFailCursor(kMsgOutOfElem, kMsgNoDocument);
  if (m_nContainer == kNoNode) return bFailCursor(kMsgOutOfElem, kMsgNoCurrentNode);
  // MoveTo takes the container's parent and index from the tree.
  MoveTo(m_nContainer);
  return true;
}

bool CJSON::bResetChildPos() {
  ClearError();
  if (m_tree.bEmpty()) return bFailCursor(kMsgResetChildPos, kMsgNoDocument);
  if (m_nContainer == kNoNode) return bFailCursor(kMsgResetChildPos, kMsgNoCurrentNode);
  // Fails on an empty container even though the reset itself would do no harm.
  if (m_tree.node(m_nContainer).nKidCount == 0) {
    Fail(kErrNoChildren, {kMsgResetChildPos});
    return false;
  }
  m_nIndex = -1;
  m_nCurrent = kNoNode;
  return true;
}

// Reached when the inline step fails or a name is given.
bool CJSON::bFindElemSearch(const char* pszName, bool bReset) {
  ClearError();
  const std::string_view sName = pszName ? pszName : "";
  if (m_tree.bEmpty()) return bFailCursor(kMsgFindElem, kMsgNoDocument);
  // With no cursor yet, an unnamed search moves to the root.
  if (sName.empty() && m_nCurrent == kNoNode && m_nContainer == kNoNode) {
    MoveTo(0);
    return true;
  }
  if (m_nContainer == kNoNode) return bFailCursor(kMsgFindElem, kMsgNoCurrentNode);
  // The reset applies only to a named search; an unnamed one always continues after the current
  // child.
  if (bReset && !sName.empty()) {
    m_nIndex = -1;
    m_nCurrent = kNoNode;
  }
  const CNoeudJSON& c = m_tree.node(m_nContainer);
  // The search starts after the current index: from index 2 it tests children 3 and up.
  for (std::uint32_t i = static_cast<std::uint32_t>(m_nIndex + 1); i < c.nKidCount; ++i) {
    std::uint32_t nKid = m_tree.nKid(c, i);
    if (sName.empty() || m_tree.svName(m_tree.node(nKid)) == sName) {
      m_nCurrent = nKid;
      m_nIndex = static_cast<int>(i);
      return true;
    }
  }
  if (sName.empty()) {
    // The end of a container is the usual end of a walk, so only the container index is kept and
    // GetLastError builds the parts.
    m_bError = m_bTextPending = m_bPendingNoNext = true;
    m_dwPendingCode = kErrNotFound;
    m_nPendingContainer = m_nContainer;
    return false;
  }
  std::string s(sName);
  Fail(kErrNotFound, {kMsgFindElem, s}, {kMsgMemberNotIn, s, sContainerName()});
  return false;
}

bool CJSON::bGoToChild(int nIndex) {
  ClearError();
  if (m_tree.bEmpty()) return bFailCursor(kMsgGoToChild, kMsgNoDocument);
  if (m_nContainer == kNoNode) return bFailCursor(kMsgGoToChild, kMsgNoCurrentNode);
  const CNoeudJSON& c = m_tree.node(m_nContainer);
  // A negative index is tested before the unsigned cast, which would otherwise turn it into a huge
  // value.
  if (nIndex < 0 || static_cast<std::uint32_t>(nIndex) >= c.nKidCount) {
    Fail(kErrCursor, {kMsgIndexOutOfRange, std::to_string(nIndex), sContainerName()});
    return false;
  }
  m_nCurrent = m_tree.nKid(c, static_cast<std::uint32_t>(nIndex));
  m_nIndex = nIndex;
  return true;
}

bool CJSON::bSavePos(const char* pszName) {
  ClearError();
  // Saving under an existing name overwrites that position; a null name is saved as "".
  m_savedPositions[pszName ? pszName : ""] = {m_nCurrent, m_nContainer, m_nIndex};
  return true;
}

bool CJSON::bRestorePos(const char* pszName) {
  ClearError();
  auto it = m_savedPositions.find(std::string_view(pszName ? pszName : ""));
  // An unknown name returns false without setting an error.
  if (it == m_savedPositions.end()) return false;
  m_nCurrent = it->second.nCurrent;
  m_nContainer = it->second.nContainer;
  m_nIndex = it->second.nIndex;
  return true;
}

void CJSON::RemoveSavedPos(const char* pszName) {
  ClearError();
  auto it = m_savedPositions.find(std::string_view(pszName ? pszName : ""));
  if (it != m_savedPositions.end()) m_savedPositions.erase(it);
}

}  // namespace NJSON
