/*
 * Compiles formula text into a syntax tree once and evaluates it against named values as often as
 * needed. pCompileFormula passes the text after = to CParser. CParser's recursive descent builds
 * SNode trees of literals, names and calls into the kFunctions table, and checks argument counts
 * and nesting depth while parsing. CFormula owns the tree. Each bEvaluate splits the supplied
 * named values and walks the tree with Evaluate, then sets either text or an error on the result
 * variant.
 */
#include "host/formulaengine.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/textutil.h"

namespace NHost {

namespace {

constexpr std::uint32_t kErrFormula = 0x2800001;
// Deepest nesting the parser accepts. Each pair of parentheses and each call argument adds one to
// the depth passed to Concat, so the recursion stays bounded.
constexpr int kMaxDepth = 64;

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// ---- Functions ---------------------------------------------------------------

using Args = std::vector<std::string>;

// Every function can index its arguments directly, because NameOrCall rejects calls whose argument
// count lies outside the table's bounds.
bool FnUpper(const Args& a, std::string& r) {
  r = Upper(a[0]);
  return true;
}

bool FnLower(const Args& a, std::string& r) {
  r = a[0];
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return true;
}

bool FnUrlEncode(const Args& a, std::string& r) {
  r = NText::UrlEncode(a[0]);
  return true;
}

// Example: a space (0x20) gives %20, since c >> 4 is 2 and c & 15 is 0. Unreserved bytes are
// copied as they are.
bool FnPercentEncode(const Args& a, std::string& r) {
  static const char kHex[] = "0123456789ABCDEF";
  r.clear();
  for (unsigned char c : a[0]) {
    bool bKeep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (bKeep) {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return true;
}

bool FnBase64(const Args& a, std::string& r) {
  r = NText::Base64Encode(a[0]);
  return true;
}

// Lower-case hex, two digits per byte: the byte 0xAB becomes ab, so the output is twice the length
// of the input.
bool FnHex(const Args& a, std::string& r) {
  static const char kHex[] = "0123456789abcdef";
  r.clear();
  for (unsigned char c : a[0]) {
    r += kHex[c >> 4];
    r += kHex[c & 15];
  }
  return true;
}

// Returns the raw binary digest, not text. A failing OpenSSL call makes Evaluate report an error
// in SHA256.
bool FnSha256(const Args& a, std::string& r) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (!EVP_Digest(a[0].data(), a[0].size(), md, &n, EVP_sha256(), nullptr)) return false;
  r.assign(reinterpret_cast<const char*>(md), n);
  return true;
}

// The first argument is the key and the second is the message. The result is the raw binary MAC,
// as with SHA256.
bool FnHmacSha256(const Args& a, std::string& r) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  const auto* pData = reinterpret_cast<const unsigned char*>(a[1].data());
  if (!HMAC(EVP_sha256(), a[0].data(), static_cast<int>(a[0].size()), pData, a[1].size(), md, &n))
    return false;
  r.assign(reinterpret_cast<const char*>(md), n);
  return true;
}

bool FnChar(const Args& a, std::string& r) {
  const std::string& s = a[0];
  // Allowing at most three digits keeps stoi from overflowing or throwing. 007 gives byte 7, while
  // 256, an empty text, -1 or 1.5 all fail.
  if (s.empty() || s.size() > 3 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  int n = std::stoi(s);
  if (n > 255) return false;
  r.assign(1, static_cast<char>(n));
  return true;
}

bool FnConcat(const Args& a, std::string& r) {
  r.clear();
  for (const std::string& s : a) r += s;
  return true;
}

struct SFunction {
  std::string_view sName;
  std::size_t nMinArgs;
  std::size_t nMaxArgs;
  bool (*pfn)(const Args&, std::string&);
};

constexpr SFunction kFunctions[] = {
    {"UPPER", 1, 1, FnUpper},         {"LOWER", 1, 1, FnLower},
    {"URLENCODE", 1, 1, FnUrlEncode}, {"PERCENTENCODE", 1, 1, FnPercentEncode},
    {"BASE64", 1, 1, FnBase64},       {"HEX", 1, 1, FnHex},
    {"SHA256", 1, 1, FnSha256},       {"HMAC_SHA256", 2, 2, FnHmacSha256},
    {"CHAR", 1, 1, FnChar},           {"CONCAT", 1, 64, FnConcat},
};

const SFunction* FindFunction(const std::string& sName) {
  std::string sUpper = Upper(sName);
  for (const SFunction& f : kFunctions)
    if (f.sName == sUpper) return &f;
  return nullptr;
}

// ---- Syntax tree -------------------------------------------------------------

struct SNode {
  // A Literal holds string or number text. A Name holds a named value that is resolved only at
  // evaluation. A Call holds pFunction and its argument subtrees, which the node owns.
  enum class EKind { Literal, Name, Call } eKind = EKind::Literal;
  std::string sText;  // literal text or upper-case name
  const SFunction* pFunction = nullptr;
  std::vector<std::unique_ptr<SNode>> aArgs;
};

using NodePtr = std::unique_ptr<SNode>;

// The parser reads a view that must outlive it. Concat handles & chains and Primary parses one
// operand. m_sError keeps only the first error, while the reported position is wherever m_nPos
// stopped.
class CParser {
 public:
  explicit CParser(std::string_view s) : m_s(s) {}

  // Text left after a complete expression is rejected: for "a" "b", Concat stops after the first
  // string. The reported position is 1-based.
  NodePtr Parse(std::string& sError) {
    NodePtr p = Concat(0);
    SkipBlanks();
    if (p && m_nPos < m_s.size()) Error("caract\xE8re inattendu");
    if (!m_sError.empty()) {
      sError = m_sError + " (position " + std::to_string(m_nPos + 1) + ")";
      return nullptr;
    }
    return p;
  }

 private:
  void SkipBlanks() {
    while (m_nPos < m_s.size() &&
           (m_s[m_nPos] == ' ' || m_s[m_nPos] == '\t' || m_s[m_nPos] == '\r' || m_s[m_nPos] == '\n'))
      ++m_nPos;
  }
  // Returns null so that callers can write return Error(...) and unwind. A later error never
  // overwrites the first.
  NodePtr Error(const char* psz) {
    if (m_sError.empty()) m_sError = psz;
    return nullptr;
  }
  bool At(char c) {
    SkipBlanks();
    if (m_nPos < m_s.size() && m_s[m_nPos] == c) {
      ++m_nPos;
      return true;
    }
    return false;
  }

  // Builds one flat CONCAT call for a & b & c rather than nested pairs. A single operand is
  // returned as it is, without a call node.
  NodePtr Concat(int nDepth) {
    if (nDepth > kMaxDepth)
      return Error(
          "formule trop imbriqu\xE9"
          "e");
    NodePtr pFirst = Primary(nDepth);
    if (!pFirst || !At('&')) return pFirst;
    auto pCall = std::make_unique<SNode>();
    pCall->eKind = SNode::EKind::Call;
    pCall->pFunction = FindFunction("CONCAT");
    pCall->aArgs.push_back(std::move(pFirst));
    do {
      NodePtr p = Primary(nDepth);
      if (!p) return nullptr;
      pCall->aArgs.push_back(std::move(p));
    } while (At('&'));
    return pCall;
  }

  NodePtr Primary(int nDepth) {
    SkipBlanks();
    if (m_nPos >= m_s.size()) return Error("expression attendue");
    char c = m_s[m_nPos];
    if (c == '"') return String();
    if ((c >= '0' && c <= '9') || c == '.') return Number();
    if (c == '(') {
      ++m_nPos;
      NodePtr p = Concat(nDepth + 1);
      if (p && !At(')')) return Error("parenth\xE8se fermante attendue");
      return p;
    }
    if (IsNameStart(c)) return NameOrCall(nDepth);
    return Error("expression attendue");
  }

  static bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

  NodePtr String() {
    auto p = std::make_unique<SNode>();
    ++m_nPos;
    for (;;) {
      if (m_nPos >= m_s.size())
        return Error(
            "cha\xEEne non termin\xE9"
            "e");
      char c = m_s[m_nPos++];
      if (c == '"') {
        if (m_nPos < m_s.size() && m_s[m_nPos] == '"') {
          p->sText += '"';
          ++m_nPos;
          continue;
        }
        return p;
      }
      // A backslash as the last byte is kept as it is, and the next pass then reports the string
      // as unterminated.
      if (c == '\\' && m_nPos < m_s.size()) {
        char e = m_s[m_nPos++];
        c = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
      }
      p->sText += c;
    }
  }

  // Digits with at most one dot, kept as written: 007 stays 007 and is never converted. A second
  // dot ends the number, so in 1.2.3 the .3 is left over and Parse fails.
  NodePtr Number() {
    auto p = std::make_unique<SNode>();
    bool bDot = false;
    while (m_nPos < m_s.size()) {
      char c = m_s[m_nPos];
      if (c == '.' && !bDot) {
        bDot = true;
      } else if (c < '0' || c > '9') {
        break;
      }
      p->sText += c;
      ++m_nPos;
    }
    if (p->sText == ".") return Error("nombre invalide");
    return p;
  }

  // The name is upper-cased so that lookups ignore case. Only a following ( (after blanks) makes
  // it a call. F() yields zero arguments, which every table entry rejects because each minimum is
  // at least one.
  NodePtr NameOrCall(int nDepth) {
    std::size_t nStart = m_nPos;
    while (m_nPos < m_s.size() && IsNameChar(m_s[m_nPos])) ++m_nPos;
    auto p = std::make_unique<SNode>();
    p->sText = Upper(std::string(m_s.substr(nStart, m_nPos - nStart)));
    if (!At('(')) {
      p->eKind = SNode::EKind::Name;
      return p;
    }
    p->eKind = SNode::EKind::Call;
    p->pFunction = FindFunction(p->sText);
    if (!p->pFunction) return Error("fonction inconnue");
    if (!At(')')) {
      do {
        // Each argument is a full & expression one level deeper: commas separate arguments, and &
        // joins within one argument.
        NodePtr pArg = Concat(nDepth + 1);
        if (!pArg) return nullptr;
        p->aArgs.push_back(std::move(pArg));
      } while (At(','));
      if (!At(')')) return Error("parenth\xE8se fermante attendue");
    }
    if (p->aArgs.size() < p->pFunction->nMinArgs || p->aArgs.size() > p->pFunction->nMaxArgs)
      return Error("nombre d'arguments incorrect");
    return p;
  }

  std::string_view m_s;
  std::size_t m_nPos = 0;
  std::string m_sError;
};

// ---- Evaluation --------------------------------------------------------------

struct SNamedValue {
  std::string sName;  // upper case
  std::string sValue;
};

// Parses NUL-separated NAME=value entries that end with an empty entry. For example, A=1, NUL,
// B=x=y, NUL, NUL gives A=1 and B=x=y, because only the first = splits. Entries without = or with
// an empty name are skipped. Duplicates are kept, and Evaluate takes the first. Null gives no
// values.
std::vector<SNamedValue> ReadNamedValues(const char* psz) {
  std::vector<SNamedValue> a;
  while (psz && *psz) {
    std::string_view sEntry(psz);
    psz += sEntry.size() + 1;
    std::size_t nEq = sEntry.find('=');
    if (nEq == std::string_view::npos || nEq == 0) continue;
    a.push_back(SNamedValue{Upper(std::string(sEntry.substr(0, nEq))), std::string(sEntry.substr(nEq + 1))});
  }
  return a;
}

// Depth-first: call arguments are computed left to right, and the first failure stops evaluation
// with its message left in sError.
bool Evaluate(const SNode& node, const std::vector<SNamedValue>& aValues, std::string& sOut,
              std::string& sError) {
  switch (node.eKind) {
    case SNode::EKind::Literal:
      sOut = node.sText;
      return true;
    case SNode::EKind::Name:
      for (const SNamedValue& v : aValues)
        if (v.sName == node.sText) {
          sOut = v.sValue;
          return true;
        }
      sError =
          "valeur nomm\xE9"
          "e inconnue : " +
          node.sText;
      return false;
    case SNode::EKind::Call: {
      Args aArgs(node.aArgs.size());
      for (std::size_t i = 0; i < aArgs.size(); ++i)
        if (!Evaluate(*node.aArgs[i], aValues, aArgs[i], sError)) return false;
      if (node.pFunction->pfn(aArgs, sOut)) return true;
      sError = "erreur dans la fonction " + std::string(node.pFunction->sName);
      return false;
    }
  }
  return false;
}

// Owns the tree and reads the named values anew on each bEvaluate, so one compiled formula serves
// different values. The private destructor means the object is freed only through Release.
class CFormula final : public IFormula {
 public:
  explicit CFormula(NodePtr pRoot) : m_pRoot(std::move(pRoot)) {}
  void Release() override { delete this; }
  bool bEvaluate(const char* pszNamedValues, CHostVariant* pResult) override {
    std::string sValue, sError;
    if (!Evaluate(*m_pRoot, ReadNamedValues(pszNamedValues), sValue, sError)) {
      if (pResult) pResult->SetError(kErrFormula, "formule : " + sError);
      return false;
    }
    if (pResult) pResult->SetText(std::move(sValue));
    return true;
  }

 private:
  ~CFormula() override = default;
  NodePtr m_pRoot;
};

}  // namespace

// Leading blanks are skipped only to look for the =. A constant keeps the whole text, blanks
// included, without any parsing.
IFormula* pCompileFormula(const char* pszText, CHostVariant* pError) {
  std::string_view s = pszText ? pszText : "";
  std::size_t nFirst = s.find_first_not_of(" \t\r\n");
  if (nFirst == std::string_view::npos) return nullptr;
  if (s[nFirst] != '=') {
    auto p = std::make_unique<SNode>();
    p->sText = std::string(s);
    return new CFormula(std::move(p));
  }
  std::string_view sExpression = s.substr(nFirst + 1);
  if (sExpression.find_first_not_of(" \t\r\n") == std::string_view::npos) return nullptr;
  std::string sError;
  NodePtr pRoot = CParser(sExpression).Parse(sError);
  if (!pRoot) {
    if (pError) pError->SetError(kErrFormula, "formule invalide : " + sError);
    return nullptr;
  }
  return new CFormula(std::move(pRoot));
}

}  // namespace NHost
