/*
 * Implements the CJSON parse entry, reads of the current value node, writing, path moves and the
 * deferred error text. bParse resets the cursor and saved positions, then lets ParseJson fill
 * m_tree. Every failure goes through Fail, which stores a code and two message parts. GetLastError
 * turns those parts into host string-table text the first time it is read. Value reads go through
 * pValueNode, which clears the last error and gives null unless the current node is a value node.
 */
#include "json/json.h"

#include <cstring>

#include "hostbridge/hostbridge.h"
#include "json/jsonerrors.h"
#include "json/jsonparser.h"
#include "json/jsonpath.h"
#include "json/jsonwriter.h"

namespace NJSON {
namespace {

constexpr std::size_t kExcerptBytes = 100;
constexpr const char* kMarker = " >>>><<<< ";

// Up to 100 bytes of the input around nOffset with the marker at nOffset.
// Control bytes other than blanks become "?" so that the text stays printable.
std::string Excerpt(std::string_view s, std::size_t nOffset) {
  // The window starts at 0 while nOffset is below 100, otherwise 50 bytes before it: offset 30
  // gives bytes 0 to 100, offset 250 gives bytes 200 to 300, each cut at the input's end.
  std::size_t nFrom = nOffset < kExcerptBytes ? 0 : nOffset - kExcerptBytes / 2;
  std::size_t nTo = std::min(s.size(), nFrom + kExcerptBytes);
  std::string sOut;
  sOut.reserve(kExcerptBytes + 16);
  // The loop runs up to nTo inclusive so that the marker can still be placed when the offset
  // equals the end, as for truncated input.
  for (std::size_t i = nFrom; i <= nTo; ++i) {
    if (i == nOffset) sOut += kMarker;
    // Stops before reading s[nTo], which may lie past the input.
    if (i == nTo) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    sOut += (c < 0x20 && c != '\t' && c != '\r' && c != '\n') ? '?' : static_cast<char>(c);
  }
  return sOut;
}

// Passes only as many inserts as the part recorded; the others are null.
std::string Format(const SMessagePart& part) {
  return NHostBridge::sMessageText(part.nNumber, part.nInserts > 0 ? part.s1.c_str() : nullptr,
                                   part.nInserts > 1 ? part.s2.c_str() : nullptr);
}

}  // namespace

// Clears m_bPendingNoNext so that a deferred end-of-container record cannot replace these parts
// when the text is built.
void CJSON::Fail(std::uint32_t dwCode, SMessagePart a, SMessagePart b) const {
  m_bError = m_bTextPending = true;
  m_bPendingNoNext = false;
  m_dwPendingCode = dwCode;
  m_aPending[0] = std::move(a);
  m_aPending[1] = std::move(b);
}

const CHostVariant& CJSON::GetLastError() const {
  if (m_bTextPending) {
    // The container index was kept at failure time; its name is read from the tree only now.
    if (m_bPendingNoNext) {
      std::string sContainer = m_nPendingContainer == kNoNode
                                   ? std::string()
                                   : std::string(m_tree.svName(m_tree.node(m_nPendingContainer)));
      m_aPending[0] = {kMsgFindElem, std::string()};
      m_aPending[1] = {kMsgMemberNotIn, std::string(), std::move(sContainer)};
      m_bPendingNoNext = false;
    }
    std::string s = Format(m_aPending[0]);
    // A default part has number 0, so a one-part error gets no second line.
    if (m_aPending[1].nNumber) s += "\r\n" + Format(m_aPending[1]);
    m_vLastError.SetError(m_dwPendingCode, std::move(s));
    // Later reads return the cached variant without formatting again.
    m_bTextPending = false;
  }
  return m_vLastError;
}

// "operation\r\nreason" with code E80041D.
bool CJSON::bFailCursor(std::uint32_t nOperation, std::uint32_t nReason) const {
  // Returns false so that cursor methods can return the call directly.
  Fail(kErrCursor, {nOperation}, {nReason});
  return false;
}

std::string CJSON::sContainerName() const {
  return m_nContainer == kNoNode ? std::string() : std::string(m_tree.svName(m_tree.node(m_nContainer)));
}

bool CJSON::bSetParseError(std::string_view sInput, std::size_t nOffset, std::uint32_t nReason,
                           std::uint32_t nLimit) {
  m_nErrorOffset = nOffset;
  // A masked excerpt becomes "***", so no input bytes reach the message.
  std::string sExcerpt = m_bMaskExcerpt ? std::string("***") : Excerpt(sInput, nOffset);
  SMessagePart reason{nReason};
  // Only the depth reason carries an insert, the limit that was passed in.
  if (nReason == kMsgParseTooDeep) reason = {nReason, std::to_string(nLimit)};
  Fail(kErrParse, {kMsgParse, std::to_string(nOffset), std::move(sExcerpt)}, std::move(reason));
  return false;
}

// A null pointer is parsed as empty text and fails as truncated at offset 0.
bool CJSON::bParse(const char* pszText) { return bParse(std::string_view(pszText ? pszText : "")); }

bool CJSON::bParse(std::string_view sText) {
  ClearError();
  // The cursor and saved positions are reset before parsing, so that none of them keeps a node
  // index into the tree being replaced, even when the parse fails.
  m_nCurrent = m_nContainer = kNoNode;
  m_nIndex = -1;
  m_savedPositions.clear();
  m_nErrorOffset = 0;
  // Empty text clears the tree here, because ParseJson is not called for it.
  if (sText.empty()) {
    m_tree.Clear();
    return bSetParseError(sText, 0, kMsgParseTruncated, 0);
  }
  SParseResult r = ParseJson(sText, m_nMaxDepth, m_tree);
  if (!r.bOk) return bSetParseError(sText, r.nOffset, r.nReason, m_nMaxDepth);
  return true;
}

// ---- the current node ----

bool CJSON::bIsArray() const { return dwGetKind() == kKindArray; }
bool CJSON::bIsObject() const { return dwGetKind() == kKindObject; }
bool CJSON::bIsValue() const { return dwGetKind() == kKindValue; }

CHostVariant CJSON::GetValue() const {
  CHostVariant v;
  GetValue(v);
  return v;
}

void CJSON::GetValue(CHostVariant& v) const {
  const CNoeudJSON* p = pValueNode();
  // Gives a null variant both when nothing is current and when the current node is a container.
  if (!p) {
    v.Clear();
    return;
  }
  switch (p->eType) {
    case EValueType::Null:
      v.Clear();
      break;
    case EValueType::Bool:
      v.SetBool(p->value.b);
      break;
    case EValueType::Int64:
      v.SetInt64(p->value.n);
      break;
    case EValueType::Double:
      v.SetDouble(p->value.d);
      break;
    case EValueType::Text:
    // An integer too large for 64 bits is returned as a copy of its digits.
    case EValueType::NumberText:
      v.SetText(std::string(m_tree.svText(*p)));
      break;
  }
}

EValueType CJSON::eGetValueType() const {
  const CNoeudJSON* p = pValueNode();
  return p ? p->eType : EValueType::Null;
}

// The pointer goes into the tree's buffer, so it lives only as long as that buffer.
const char* CJSON::pszGetText() const {
  const CNoeudJSON* p = pValueNode();
  return p && m_tree.bHasText(*p) ? m_tree.pszText(*p) : nullptr;
}

std::size_t CJSON::nGetTextLength() const {
  const CNoeudJSON* p = pValueNode();
  return p && m_tree.bHasText(*p) ? p->value.text.nLength : 0;
}

// No conversion is made; b is left untouched unless the node is a Bool.
bool CJSON::bGetBool(bool& b) const {
  const CNoeudJSON* p = pValueNode();
  if (!p || p->eType != EValueType::Bool) return false;
  b = p->value.b;
  return true;
}

bool CJSON::bGetInt64(std::int64_t& n) const {
  const CNoeudJSON* p = pValueNode();
  if (!p || p->eType != EValueType::Int64) return false;
  n = p->value.n;
  return true;
}

bool CJSON::bGetDouble(double& d) const {
  const CNoeudJSON* p = pValueNode();
  if (!p) return false;
  // Integers above 2^53 lose precision when converted.
  if (p->eType == EValueType::Double)
    d = p->value.d;
  else if (p->eType == EValueType::Int64)
    d = static_cast<double>(p->value.n);
  else
    return false;
  return true;
}

std::uint32_t CJSON::dwGetDecimals() const {
  const CNoeudJSON* p = pValueNode();
  return p ? p->dwDecimals : kNoDecimals;
}

int CJSON::nGetChildCount() const {
  ClearError();
  // With nothing current, the container's children are counted; a current value node counts 0.
  std::uint32_t n = m_nCurrent != kNoNode ? m_nCurrent : m_nContainer;
  return n == kNoNode ? 0 : static_cast<int>(m_tree.node(n).nKidCount);
}

// ---- writing and paths ----

bool CJSON::bGetDoc(std::string& sOut) const {
  ClearError();
  sOut.clear();
  if (m_tree.bEmpty()) {
    Fail(kErrNoRoot, {kMsgWrite}, {kMsgNoRootToWrite});
    return false;
  }
  // Reserves the input's length plus a quarter, as room for the indentation.
  sOut.reserve(m_tree.nBufferLength + m_tree.nBufferLength / 4);
  // Node 0 is the root.
  WriteJson(m_tree, 0, true, sOut);
  return true;
}

bool CJSON::bGetSubDoc(std::string& sOut, bool bIndent) const {
  ClearError();
  sOut.clear();
  if (m_nCurrent == kNoNode)
    return bFailCursor(kMsgWrite, m_tree.bEmpty() ? kMsgNoDocument : kMsgNoCurrentNode);
  WriteJson(m_tree, m_nCurrent, bIndent, sOut);
  return true;
}

bool CJSON::bGoToPath(const char* pszPath, bool bFromRoot) {
  ClearError();
  const std::string sPath = pszPath ? pszPath : "";
  std::vector<SPathStep> aSteps;
  // Both a path that is not found and an ambiguous one report this reason; kMsgPathSyntax replaces
  // it only when the path does not parse.
  std::uint32_t nReason = kMsgPathNoMatch;
  if (bParsePath(sPath, aSteps)) {
    // From the root, the start is node 0, or kNoNode on an empty tree. Otherwise the start is the
    // current node, or the container when nothing is current.
    std::uint32_t nStart =
        bFromRoot ? (m_tree.bEmpty() ? kNoNode : 0) : (m_nCurrent != kNoNode ? m_nCurrent : m_nContainer);
    std::uint32_t nFound = kNoNode;
    if (FindPath(m_tree, nStart, aSteps, nFound) == EPathResult::Found) {
      // The cursor moves only on Found, so every other result leaves it where it was.
      MoveTo(nFound);
      return true;
    }
  } else {
    nReason = kMsgPathSyntax;
  }
  Fail(kErrPath, {kMsgPath, sPath}, {nReason});
  return false;
}

}  // namespace NJSON
