/*
 * Writes a subtree of a parsed tree back to text, either compact or indented with tabs and CRLF.
 * CWriter keeps its own stack of frames, each a container and the next child to write. bOpen
 * writes a value or an empty container whole and only opens a non-empty one. Its frame then writes
 * one child per loop turn and closes the container when no children are left. AppendQuoted and
 * AppendDouble are the shared text and number formatters, and the path code also uses
 * AppendDouble.
 */
#include "json/jsonwriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "foundation/textutil.h"

namespace NJSON {
namespace {

// Bytes that JsonEscapeInPlace rewrites; texts without any are copied as they are.
constexpr std::array<bool, 256> MakeEscapes() {
  std::array<bool, 256> a{};
  // Other bytes, control characters included, do not on their own start the escaping pass.
  a['\\'] = a['"'] = a['/'] = a['\n'] = a['\r'] = a['\t'] = true;
  return a;
}
constexpr std::array<bool, 256> kEscapes = MakeEscapes();

void AppendInt(std::string& sOut, std::int64_t n) {
  // Twenty characters at most: nineteen digits and a sign.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, n);
  sOut.append(buf, r.ptr);
}

class CWriter {
 public:
  CWriter(const CJsonTree& tree, bool bIndent, std::string& sOut)
      : m_tree(tree), m_bIndent(bIndent), m_s(sOut) {}
  void Write(std::uint32_t nRoot);

 private:
  struct SFrame {
    std::uint32_t nNode;
    std::uint32_t nNext;  // next child to write
  };
  void Tabs(std::size_t nLevel) {
    if (m_bIndent) m_s.append(nLevel, '\t');
  }
  void NewLine() {
    if (m_bIndent) m_s += "\r\n";
  }
  // Writes a value or an empty container whole; opens a non-empty one.
  bool bOpen(const CNoeudJSON& nd);
  void Value(const CNoeudJSON& nd);

  const CJsonTree& m_tree;
  bool m_bIndent;
  std::string& m_s;
  std::vector<SFrame> m_aStack;
};

// Iterative, so that the depth of a tree costs heap, not stack.
void CWriter::Write(std::uint32_t nRoot) {
  // A value or empty container at the root is written whole, and the loop then never runs.
  if (bOpen(m_tree.node(nRoot))) m_aStack.push_back({nRoot, 0});
  while (!m_aStack.empty()) {
    SFrame& f = m_aStack.back();
    const CNoeudJSON& c = m_tree.node(f.nNode);
    // Children go at depth tabs and the closing bracket one tab less: a root object's members get
    // one tab and its brace none.
    const std::size_t nLevel = m_aStack.size();
    if (f.nNext == c.nKidCount) {
      NewLine();
      Tabs(nLevel - 1);
      m_s += c.nKind == kKindObject ? '}' : ']';
      m_aStack.pop_back();
      continue;
    }
    // A comma goes before every child but the first.
    if (f.nNext) m_s += ',';
    NewLine();
    const std::uint32_t nKid = m_tree.nKid(c, f.nNext++);
    const CNoeudJSON& k = m_tree.node(nKid);
    Tabs(nLevel);
    if (c.nKind == kKindObject) {
      AppendQuoted(m_s, m_tree.svName(k));
      m_s += m_bIndent ? ": " : ":";
    }
    // push_back may reallocate the stack, so f and c are not used after it; the next turn takes
    // back() again.
    if (bOpen(k)) m_aStack.push_back({nKid, 0});  // invalidates f
  }
}

bool CWriter::bOpen(const CNoeudJSON& nd) {
  if (nd.nKind == kKindValue) {
    Value(nd);
    return false;
  }
  const bool bObject = nd.nKind == kKindObject;
  if (nd.nKidCount == 0) {
    m_s += bObject ? "{}" : "[]";
    return false;
  }
  m_s += bObject ? '{' : '[';
  return true;
}

void CWriter::Value(const CNoeudJSON& nd) {
  switch (nd.eType) {
    case EValueType::Null:
      m_s += "null";
      break;
    case EValueType::Bool:
      m_s += nd.value.b ? "true" : "false";
      break;
    case EValueType::Int64:
      AppendInt(m_s, nd.value.n);
      break;
    case EValueType::Double:
      AppendDouble(m_s, nd.value.d, nd.dwDecimals);
      break;
    case EValueType::Text:
      AppendQuoted(m_s, m_tree.svText(nd));
      break;
    // Kept source digits, such as an integer beyond 64 bits, are written bare.
    case EValueType::NumberText:
      m_s += m_tree.svText(nd);
      break;
  }
}

}  // namespace

void WriteJson(const CJsonTree& tree, std::uint32_t nNode, bool bIndent, std::string& sOut) {
  CWriter(tree, bIndent, sOut).Write(nNode);
}

void AppendQuoted(std::string& sOut, std::string_view sText) {
  sOut += '"';
  // Scanning first avoids the copy when nothing needs escaping.
  bool bEscape = false;
  for (char c : sText) {
    if (kEscapes[static_cast<unsigned char>(c)]) {
      bEscape = true;
      break;
    }
  }
  if (!bEscape) {
    sOut += sText;
  } else {
    std::string s(sText);
    NText::JsonEscapeInPlace(s);
    sOut += s;
  }
  sOut += '"';
}

void AppendDouble(std::string& sOut, double d, std::uint32_t dwDecimals) {
  // NaN and infinities have no JSON form, so they become null.
  if (!std::isfinite(d)) {
    sOut += "null";
    return;
  }
  if (dwDecimals == kNoDecimals) {
    // Without recorded decimals, to_chars gives the shortest form that reads back to the same
    // double.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    sOut.append(buf, r.ptr);
    return;
  }
  // 309 integer digits at most, a sign and a point, then the decimals.
  const int nPrecision = static_cast<int>(std::min<std::uint32_t>(dwDecimals, 1u << 30));
  char buf[400];
  // 309 digits, a sign, a point and 64 decimals fit in the 400 bytes; larger precisions use a heap
  // buffer sized for them.
  if (dwDecimals <= 64) {
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, nPrecision);
    sOut.append(buf, r.ptr);
    return;
  }
  std::string sBuf(320 + static_cast<std::size_t>(nPrecision), '\0');
  auto r = std::to_chars(sBuf.data(), sBuf.data() + sBuf.size(), d, std::chars_format::fixed, nPrecision);
  sOut.append(sBuf.data(), r.ptr);
}

}  // namespace NJSON
