#include "json/jsonparser.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "foundation/codepage.h"
#include "json/jsonerrors.h"

namespace NJSON {
namespace {

// NUL bytes after the copied text: the terminator and room for word reads.
constexpr std::size_t kPadding = 8;

enum EClass : std::uint8_t { kOther, kSpace, kQuote, kBare, kOpen, kClose, kColon, kComma };

constexpr std::array<std::uint8_t, 256> MakeClasses() {
  std::array<std::uint8_t, 256> a{};
  for (int c = '0'; c <= '9'; ++c) a[c] = kBare;
  for (int c = 'a'; c <= 'z'; ++c) a[c] = kBare;
  for (int c = 'A'; c <= 'Z'; ++c) a[c] = kBare;
  a['-'] = a['.'] = a['_'] = kBare;
  a[' '] = a['\t'] = a['\r'] = a['\n'] = kSpace;
  a['"'] = a['\''] = kQuote;
  a['{'] = a['['] = kOpen;
  a['}'] = a[']'] = kClose;
  a[':'] = kColon;
  a[','] = kComma;
  return a;
}
constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline EClass ClassOf(char c) { return static_cast<EClass>(kClasses[static_cast<unsigned char>(c)]); }

// Eight bytes at a time up to the first quote q, backslash or NUL (the buffer
// is padded so that the last word read stays inside it).
std::size_t nSkipPlainBytes(const char* b, std::size_t r, char q) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const std::uint64_t nQuote = kOnes * static_cast<unsigned char>(q), nSlash = kOnes * '\\';
  for (;;) {
    std::uint64_t v;
    std::memcpy(&v, b + r, 8);
    auto zero = [&](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    std::uint64_t nHit = zero(v ^ nQuote) | zero(v ^ nSlash) | zero(v);
    if (nHit) return r + static_cast<std::size_t>(__builtin_ctzll(nHit) / 8);
    r += 8;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at p (the buffer's NUL sentinel stops a short run).
int ReadUnit(const char* p) {
  int n = 0;
  for (int k = 0; k < 4; ++k) {
    int d = HexDigit(p[k]);
    if (d < 0) return -1;
    n = n * 16 + d;
  }
  return n;
}

bool EqualsLower(const char* p, const char* pszLower, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    char c = p[k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != pszLower[k]) return false;
  }
  return true;
}

class CParser {
 public:
  CParser(CJsonTree& tree, std::uint32_t nMaxDepth) : m_tree(tree), m_nMaxDepth(nMaxDepth) {}
  SParseResult Run(std::string_view sText);

 private:
  struct SFrame {
    std::uint32_t nNode;
    std::uint32_t nPendingBase;  // its children start here in m_aPending
  };

  bool bStep(std::size_t& i);
  bool bBare(std::size_t& i);
  bool bQuoted(std::size_t& i);
  bool bString(std::size_t& i);
  std::size_t nSkipPlain(std::size_t r, char q) const { return nSkipPlainBytes(m_b, r, q); }
  bool bEscape(std::size_t& r, std::size_t& w);
  bool bOpen(std::size_t i);
  bool bColon(std::size_t i);
  bool bClose(std::size_t i);
  bool bFinish();
  void FinishValue();
  std::uint32_t nNewNode(std::uint8_t nKind, bool bNamed);
  void TypeValue(CNoeudJSON& nd) const;
  bool bTypeNumber(CNoeudJSON& nd, const char* s, std::size_t n) const;
  void ResetToken() { m_bToken = m_bTokenQuoted = m_bClosed = false; }
  bool bFail(std::size_t nOffset, std::uint32_t nReason) {
    m_result = {false, nOffset, nReason};
    return false;
  }

  CJsonTree& m_tree;
  std::uint32_t m_nMaxDepth;
  char* m_b = nullptr;
  std::size_t m_nEnd = 0;
  std::vector<SFrame> m_aStack;
  std::vector<std::uint32_t> m_aPending;
  std::string m_sConverted;
  SParseResult m_result;
  // The pending token: bare or quoted text in the buffer.
  bool m_bToken = false;
  bool m_bTokenQuoted = false;
  bool m_bClosed = false;  // a nested container just closed: no token may follow
  std::uint32_t m_nTokenOffset = 0;
  std::uint32_t m_nTokenLength = 0;
  // The pending member name.
  bool m_bName = false;
  std::uint32_t m_nNameOffset = 0;
  std::uint32_t m_nNameLength = 0;
  bool m_bRootDone = false;  // later structure is an error, later words are ignored
  bool m_bLatin1Ansi = NText::AnsiCodePage() == NText::kCodePage1252;
};

SParseResult CParser::Run(std::string_view sText) {
  m_tree.Clear();
  if (sText.size() >= std::numeric_limits<std::uint32_t>::max()) return {false, 0, kMsgParseUnexpected};
  m_nEnd = sText.size();
  m_tree.pBuffer.reset(new char[m_nEnd + kPadding]);
  m_tree.nBufferLength = m_nEnd;
  m_b = m_tree.pBuffer.get();
  std::memcpy(m_b, sText.data(), m_nEnd);
  std::memset(m_b + m_nEnd, 0, kPadding);
  m_tree.aNodes.reserve(m_nEnd / 16 + 4);
  m_tree.aKids.reserve(m_nEnd / 16 + 4);

  std::size_t i = 0;
  while (i < m_nEnd) {
    if (!bStep(i)) break;
  }
  if (m_result.bOk) bFinish();
  if (!m_result.bOk) m_tree.Clear();
  return m_result;
}

bool CParser::bStep(std::size_t& i) {
  switch (ClassOf(m_b[i])) {
    case kSpace:
      ++i;
      return true;
    case kBare:
      return bBare(i);
    case kQuote:
      return bQuoted(i);
    case kOpen:
      return bOpen(i++);
    case kClose:
      return bClose(i++);
    case kColon:
      return bColon(i++);
    case kComma:
      m_b[i] = '\0';  // may end a bare token
      if (m_aStack.empty()) return bFail(i, kMsgParseUnexpected);
      ++i;
      FinishValue();
      return true;
    default:
      return bFail(i, kMsgParseUnexpected);
  }
}

bool CParser::bBare(std::size_t& i) {
  std::size_t nStart = i;
  while (ClassOf(m_b[++i]) == kBare) {
  }
  if (m_bRootDone) return true;  // words after the document are ignored
  if (m_bToken || m_bClosed) return bFail(nStart, kMsgParseUnexpected);
  m_bToken = true;
  m_nTokenOffset = static_cast<std::uint32_t>(nStart);
  m_nTokenLength = static_cast<std::uint32_t>(i - nStart);
  // Structural bytes terminate the token themselves; a blank does it here.
  if (ClassOf(m_b[i]) == kSpace) m_b[i++] = '\0';
  return true;
}

bool CParser::bQuoted(std::size_t& i) {
  std::size_t nStart = i;
  if (!m_bRootDone && (m_bToken || m_bClosed)) return bFail(nStart, kMsgParseUnexpected);
  bool bOk = bString(i);
  if (!bOk || m_bRootDone) {
    ResetToken();
    return bOk;
  }
  if (m_aStack.empty()) {  // a quoted text that is the whole document
    nNewNode(kKindValue, false);
    m_bRootDone = true;
    ResetToken();
  }
  return true;
}

// Decodes the string starting at the quote m_b[i] in place; the text ends up
// NUL-terminated where it began, never longer than its source.
bool CParser::bString(std::size_t& i) {
  const char q = m_b[i];
  const std::size_t nStart = i + 1;
  std::size_t r = nStart, w = nStart;
  for (;;) {
    const std::size_t e = nSkipPlain(r, q);
    if (w != r) std::memmove(m_b + w, m_b + r, e - r);
    w += e - r;
    r = e;
    const char c = m_b[r];
    if (c == q) break;
    if (c == '\\') {
      if (!bEscape(r, w)) return false;
      continue;
    }
    if (r >= m_nEnd) return bFail(m_nEnd, kMsgParseBadString);
    m_b[w++] = c;  // a NUL byte inside the text
    ++r;
  }
  m_b[w] = '\0';
  m_bToken = m_bTokenQuoted = true;
  m_nTokenOffset = static_cast<std::uint32_t>(nStart);
  m_nTokenLength = static_cast<std::uint32_t>(w - nStart);
  i = r + 1;
  return true;
}

bool CParser::bEscape(std::size_t& r, std::size_t& w) {
  char e = m_b[r + 1];
  char cOut;
  switch (e) {
    case '"':
    case '\'':
    case '/':
    case '\\':
      cOut = e;
      break;
    case 'b':
      cOut = '\b';
      break;
    case 'f':
      cOut = '\f';
      break;
    case 'n':
      cOut = '\n';
      break;
    case 'r':
      cOut = '\r';
      break;
    case 't':
      cOut = '\t';
      break;
    case 'u': {
      int n = ReadUnit(m_b + r + 2);
      if (n < 0) return bFail(r, kMsgParseBadString);
      // ASCII, and Latin-1 letters under Windows-1252, need no converter.
      if (n < 0x80 || (n >= 0xA0 && n <= 0xFF && m_bLatin1Ansi)) {
        m_b[w++] = static_cast<char>(n);
        r += 6;
        return true;
      }
      char16_t a[2] = {static_cast<char16_t>(n), 0};
      std::size_t nUnits = 1;
      if (n >= 0xD800 && n < 0xDC00 && m_b[r + 6] == '\\' && m_b[r + 7] == 'u') {
        int nLow = ReadUnit(m_b + r + 8);
        if (nLow >= 0xDC00 && nLow < 0xE000) {  // a surrogate pair converts as one character
          a[1] = static_cast<char16_t>(nLow);
          nUnits = 2;
        }
      }
      r += 6 * nUnits;
      NText::WideToAnsi(std::u16string_view(a, nUnits), m_sConverted);
      if (m_sConverted.size() > r - w) return bFail(r, kMsgParseBadString);
      std::memcpy(m_b + w, m_sConverted.data(), m_sConverted.size());
      w += m_sConverted.size();
      return true;
    }
    default:
      return bFail(r, kMsgParseBadString);  // also a backslash at the very end
  }
  m_b[w++] = cOut;
  r += 2;
  return true;
}

bool CParser::bOpen(std::size_t i) {
  const bool bObject = m_b[i] == '{';
  if (m_bRootDone || m_bToken || m_bClosed) return bFail(i, kMsgParseUnexpected);
  if (m_aStack.size() >= m_nMaxDepth) return bFail(i, kMsgParseTooDeep);
  bool bNamed = false;
  if (!m_aStack.empty() && m_tree.aNodes[m_aStack.back().nNode].nKind == kKindObject) {
    if (!m_bName) return bFail(i, kMsgParseUnexpected);
    bNamed = true;
  }
  std::uint32_t n = nNewNode(bObject ? kKindObject : kKindArray, bNamed);
  m_bName = false;
  m_aStack.push_back({n, static_cast<std::uint32_t>(m_aPending.size())});
  return true;
}

bool CParser::bColon(std::size_t i) {
  m_b[i] = '\0';  // may end a bare name
  if (m_aStack.empty() || m_tree.aNodes[m_aStack.back().nNode].nKind != kKindObject || m_bName || !m_bToken)
    return bFail(i, kMsgParseUnexpected);
  m_bName = true;
  m_nNameOffset = m_nTokenOffset;
  m_nNameLength = m_nTokenLength;
  ResetToken();
  return true;
}

bool CParser::bClose(std::size_t i) {
  const bool bObject = m_b[i] == '}';
  m_b[i] = '\0';  // may end a bare token
  if (m_aStack.empty()) return bFail(i, kMsgParseUnexpected);
  FinishValue();
  SFrame f = m_aStack.back();
  CNoeudJSON& nd = m_tree.aNodes[f.nNode];
  if ((nd.nKind == kKindObject) != bObject) return bFail(i, kMsgParseMismatch);
  nd.nFirstKid = static_cast<std::uint32_t>(m_tree.aKids.size());
  nd.nKidCount = static_cast<std::uint32_t>(m_aPending.size() - f.nPendingBase);
  m_tree.aKids.insert(m_tree.aKids.end(), m_aPending.begin() + f.nPendingBase, m_aPending.end());
  m_aPending.resize(f.nPendingBase);
  m_aStack.pop_back();
  m_bClosed = true;
  if (m_aStack.empty()) m_bRootDone = true;
  return true;
}

// Ends a value at "," or a closing bracket. Bare empty tokens add nothing
// (empty arrays, trailing commas); a member needs its name.
void CParser::FinishValue() {
  const bool bObject = m_tree.aNodes[m_aStack.back().nNode].nKind == kKindObject;
  if (bObject ? m_bName : m_bToken) {
    if (!m_bToken) {  // "name:" with nothing after it is an empty text
      m_nTokenOffset = static_cast<std::uint32_t>(m_nEnd);
      m_nTokenLength = 0;
    }
    nNewNode(kKindValue, bObject);
  }
  m_bName = false;
  ResetToken();
}

bool CParser::bFinish() {
  if (!m_aStack.empty()) return bFail(m_nEnd, kMsgParseTruncated);
  if (m_bRootDone) return true;
  if (!m_bToken) return bFail(m_nEnd, kMsgParseTruncated);  // nothing but blanks
  nNewNode(kKindValue, false);                              // a document made of one bare value
  return true;
}

// Appends a node under the current container (or as the root), taking the
// pending name and, for a value, the pending token.
std::uint32_t CParser::nNewNode(std::uint8_t nKind, bool bNamed) {
  const std::uint32_t n = static_cast<std::uint32_t>(m_tree.aNodes.size());
  CNoeudJSON& nd = m_tree.aNodes.emplace_back();
  nd.nKind = nKind;
  nd.nNameOffset = static_cast<std::uint32_t>(m_nEnd);  // ""
  if (bNamed) {
    nd.nNameOffset = m_nNameOffset;
    nd.nNameLength = m_nNameLength;
  }
  if (!m_aStack.empty()) {
    nd.nParent = m_aStack.back().nNode;
    nd.nIndexInParent = static_cast<std::uint32_t>(m_aPending.size() - m_aStack.back().nPendingBase);
    m_aPending.push_back(n);
  }
  if (nKind == kKindValue) TypeValue(nd);
  return n;
}

void CParser::TypeValue(CNoeudJSON& nd) const {
  const char* s = m_b + m_nTokenOffset;
  const std::size_t n = m_nTokenLength;
  if (n == 4 && EqualsLower(s, "null", 4)) {
    nd.eType = EValueType::Null;
    return;
  }
  if ((n == 4 && EqualsLower(s, "true", 4)) || (n == 5 && EqualsLower(s, "false", 5))) {
    nd.eType = EValueType::Bool;
    nd.value.b = n == 4;
    return;
  }
  if (!m_bTokenQuoted && n && bTypeNumber(nd, s, n)) return;
  nd.eType = EValueType::Text;
  nd.value.text = {m_nTokenOffset, m_nTokenLength};
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)? : an integer, or a double with its decimals.
// Integers beyond 64 bits keep their digits (written back bare).
bool CParser::bTypeNumber(CNoeudJSON& nd, const char* s, std::size_t n) const {
  const bool bNegative = s[0] == '-';
  std::size_t k = bNegative ? 1 : 0;
  auto bDigit = [&](std::size_t j) { return j < n && s[j] >= '0' && s[j] <= '9'; };
  if (!bDigit(k)) return false;
  std::uint64_t u = 0;
  bool bOverflow = false;
  const std::size_t nIntStart = k;
  while (bDigit(k)) {
    unsigned d = static_cast<unsigned>(s[k++] - '0');
    if (u > (std::numeric_limits<std::uint64_t>::max() - d) / 10) bOverflow = true;
    u = u * 10 + d;
  }
  if (s[nIntStart] == '0' && k - nIntStart > 1) return false;  // leading zero
  if (k == n) {
    const std::uint64_t nLimit = bNegative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    if (bOverflow || u > nLimit) {
      nd.eType = EValueType::NumberText;
      nd.value.text = {static_cast<std::uint32_t>(s - m_b), static_cast<std::uint32_t>(n)};
    } else {
      nd.eType = EValueType::Int64;
      nd.value.n = bNegative ? static_cast<std::int64_t>(0 - u) : static_cast<std::int64_t>(u);
    }
    return true;
  }
  if (s[k] != '.' || !bDigit(k + 1)) return false;
  const std::size_t nFraction = ++k;
  while (bDigit(k)) {
    unsigned d = static_cast<unsigned>(s[k++] - '0');
    if (u > (std::numeric_limits<std::uint64_t>::max() - d) / 10) bOverflow = true;
    u = u * 10 + d;
  }
  if (k != n) return false;
  nd.dwDecimals = static_cast<std::uint32_t>(n - nFraction);
  // Up to 15 digits and 22 decimals, digits and power of ten are exact
  // doubles and one division rounds correctly: the value from_chars gives.
  const std::size_t nDigits = n - nIntStart - 1;
  if (!bOverflow && nDigits <= 15 && nd.dwDecimals <= 22) {
    double d = static_cast<double>(u) / kPowersOfTen[nd.dwDecimals];
    nd.eType = EValueType::Double;
    nd.value.d = bNegative ? -d : d;
    return true;
  }
  nd.dwDecimals = kNoDecimals;
  double d = 0;
  auto res = std::from_chars(s, s + n, d);
  if (res.ec != std::errc() || res.ptr != s + n) {  // beyond double range: keep the digits
    nd.eType = EValueType::NumberText;
    nd.value.text = {static_cast<std::uint32_t>(s - m_b), static_cast<std::uint32_t>(n)};
    return true;
  }
  nd.eType = EValueType::Double;
  nd.value.d = d;
  nd.dwDecimals = static_cast<std::uint32_t>(n - nFraction);
  return true;
}

}  // namespace

SParseResult ParseJson(std::string_view sText, std::uint32_t nMaxDepth, CJsonTree& tree) {
  CParser parser(tree, nMaxDepth);
  return parser.Run(sText);
}

}  // namespace NJSON
