// NJSON::CJSON: one JSON text held as a tree, walked with a cursor.
//
// The parser is lenient: single or double quotes, bare words, trailing commas;
// numbers keep the count of their decimals so that they are written back as
// they came. Texts are bytes in the host's ANSI code page; \u escapes are
// converted to it. Every operation first clears the last error; a failing
// one returns false and leaves an error-form host variant (codes in
// jsonerrors.h). One document is used by one thread at a time.
//
// Cursor: the current node, the container whose children it walks and the
// index of the current node there (-1: before the first child). After
// bParse nothing is current: bFindElem() moves to the root, bIntoElem()
// enters it, bFindElem("name") finds a member.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "json/jsonnode.h"
#include "webservice/hostvariant.h"

namespace NJSON {

// One string-table message with its inserts, as a failure records it.
struct SMessagePart {
  SMessagePart(std::uint32_t n = 0) : nNumber(n) {}
  SMessagePart(std::uint32_t n, std::string s) : nNumber(n), nInserts(1), s1(std::move(s)) {}
  SMessagePart(std::uint32_t n, std::string sA, std::string sB)
      : nNumber(n), nInserts(2), s1(std::move(sA)), s2(std::move(sB)) {}
  std::uint32_t nNumber;
  int nInserts = 0;
  std::string s1, s2;
};

class CJSON {
 public:
  static constexpr std::uint32_t kDefaultMaxDepth = 512;
  static constexpr std::uint32_t kMaxDepthLimit = 4096;

  CJSON() = default;
  virtual ~CJSON() = default;
  CJSON(const CJSON&) = delete;
  CJSON& operator=(const CJSON&) = delete;

  // Replaces the tree, the cursor and the saved positions. Null or empty
  // text: false with an empty document. The view form may hold NUL bytes
  // (taken unchanged inside strings, refused elsewhere). A parse error
  // leaves an empty document; its message quotes up to 100 bytes around
  // the fault unless the excerpt is masked.
  bool bParse(const char* pszText);
  bool bParse(std::string_view sText);
  // Hide the input in parse errors (token answers: the text may hold secrets).
  void SetMaskErrorExcerpt(bool bMask) { m_bMaskExcerpt = bMask; }
  // Deeper arrays and objects are a parse error, so that peer data cannot
  // make the path walk (which recurses through nested arrays) run out of
  // stack. Taken between 1 and kMaxDepthLimit.
  void SetMaxDepth(std::uint32_t nLevels) {
    m_nMaxDepth = std::clamp<std::uint32_t>(nLevels, 1, kMaxDepthLimit);
  }

  // The current node.
  bool bIsArray() const;
  bool bIsObject() const;
  bool bIsValue() const;
  // kKindValue/Array/Object, kNoNode when none.
  std::uint32_t dwGetKind() const {
    ClearError();
    return m_nCurrent == kNoNode ? kNoNode : m_tree.node(m_nCurrent).nKind;
  }
  // Null when none; "" for the root and array elements.
  const char* pszGetName() const {
    ClearError();
    return m_nCurrent == kNoNode ? nullptr : m_tree.pszName(m_tree.node(m_nCurrent));
  }
  CHostVariant GetValue() const;  // empty (null) for containers and when none
  void GetValue(CHostVariant& v) const;
  // Direct reads of the current value node, without building a variant.
  EValueType eGetValueType() const;  // Null when none or a container
  const char* pszGetText() const;    // text values (and over-long integers); null otherwise
  std::size_t nGetTextLength() const;
  bool bGetBool(bool& b) const;
  bool bGetInt64(std::int64_t& n) const;
  bool bGetDouble(double& d) const;     // integers too
  std::uint32_t dwGetDecimals() const;  // kNoDecimals unless a decimal number

  // Children of the current node, or of the container when nothing is current.
  int nGetChildCount() const;

  bool bIntoElem();
  bool bOutOfElem();
  bool bResetChildPos();
  // Empty name: the next child (the root when there is no cursor yet).
  // A name: the next child so named, byte for byte (after a reset if asked).
  bool bFindElem(const char* pszName = nullptr, bool bReset = false) {
    // The step of every walk, kept inline: the next child of the container.
    if (!m_bError && (!pszName || !*pszName) && m_nContainer != kNoNode) {
      const CNoeudJSON& c = m_tree.node(m_nContainer);
      const std::uint32_t i = static_cast<std::uint32_t>(m_nIndex + 1);
      if (i < c.nKidCount) {
        m_nCurrent = m_tree.nKid(c, i);
        m_nIndex = static_cast<int>(i);
        return true;
      }
    }
    return bFindElemSearch(pszName, bReset);
  }
  bool bGoToChild(int nIndex);  // child of the container

  bool bSavePos(const char* pszName);
  bool bRestorePos(const char* pszName);
  void RemoveSavedPos(const char* pszName);
  // Kept for callers that reset the cursor's index stack; the index of a
  // container in its parent is read from the tree, so there is none to clear.
  void ClearSavedPos() {}

  // The whole tree, indented; false without a root.
  bool bGetDoc(std::string& sOut) const;
  // The current node (without its own name) and its subtree.
  bool bGetSubDoc(std::string& sOut, bool bIndent) const;

  // Moves the cursor to the one node the path designates; the cursor is left
  // unchanged on failure. See jsonpath.h for the language.
  bool bGoToPath(const char* pszPath, bool bFromRoot);

  const CHostVariant& GetLastError() const;
  bool bHasError() const { return m_bError; }
  std::size_t nErrorOffset() const { return m_nErrorOffset; }  // of the last parse error

  const CJsonTree& tree() const { return m_tree; }

 private:
  struct SPosition {
    std::uint32_t nCurrent;
    std::uint32_t nContainer;
    int nIndex;
  };

  const CNoeudJSON* pCurrent() const { return m_nCurrent == kNoNode ? nullptr : &m_tree.node(m_nCurrent); }
  const CNoeudJSON* pValueNode() const {
    ClearError();
    const CNoeudJSON* p = pCurrent();
    return p && p->nKind == kKindValue ? p : nullptr;
  }
  bool bFindElemSearch(const char* pszName, bool bReset);
  void ClearError() const {
    if (m_bError) {
      if (!m_bTextPending) m_vLastError.Clear();
      m_bError = m_bTextPending = false;
    }
  }
  // A failure keeps its numbers and inserts; the text is formatted when first
  // read, so that walks ending on a failed move stay cheap.
  void Fail(std::uint32_t dwCode, SMessagePart a, SMessagePart b = {}) const;
  bool bFailCursor(std::uint32_t nOperation, std::uint32_t nReason) const;
  std::string sContainerName() const;
  void MoveTo(std::uint32_t nNode);
  bool bSetParseError(std::string_view sInput, std::size_t nOffset, std::uint32_t nReason,
                      std::uint32_t nLimit);

  CJsonTree m_tree;
  std::uint32_t m_nCurrent = kNoNode;
  std::uint32_t m_nContainer = kNoNode;
  int m_nIndex = -1;
  std::map<std::string, SPosition, std::less<>> m_savedPositions;
  bool m_bMaskExcerpt = false;
  std::uint32_t m_nMaxDepth = kDefaultMaxDepth;
  mutable CHostVariant m_vLastError;
  mutable bool m_bError = false;
  mutable bool m_bTextPending = false;
  mutable std::uint32_t m_dwPendingCode = 0;
  mutable SMessagePart m_aPending[2];
  // A walk's last step fails at the end of every container: that failure
  // keeps only its container, and its parts are made when the text is read.
  mutable bool m_bPendingNoNext = false;
  mutable std::uint32_t m_nPendingContainer = kNoNode;
  std::size_t m_nErrorOffset = 0;
};

}  // namespace NJSON
