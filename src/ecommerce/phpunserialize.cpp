// Reads PHP's serialize() format without recursion: an explicit stack of the
// open arrays and objects, bounded by kMaxPhpDepth. Forms read: N; b:0; i:5;
// d:1.5; s:3:"abc"; a:2:{key value ...} O:8:"stdClass":1:{...} and the
// back-references r:1; R:1; (kept as their number).
#include "ecommerce/phpunserialize.h"

#include <vector>

#include "xml/xmlescape.h"

namespace NECommerce {
namespace {

// These are ASCII-only tests that do not depend on the locale. Names may also contain '_', '-' and
// '.'.
bool bIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool bIsDigit(char c) { return c >= '0' && c <= '9'; }
bool bIsNameChar(char c) { return bIsLetter(c) || bIsDigit(c) || c == '_' || c == '-' || c == '.'; }

enum class EKind { kScalar, kArray, kObject };

// A container records only its header; its entries are read later by the loop in
// bUnserializePhpToXml.
struct SValue {
  EKind eKind = EKind::kScalar;
  std::string sText;       // scalar text, or the class name of an object
  std::size_t nCount = 0;  // entries of an array or object
};

// sClose is prepared when the container opens, and is emitted once nLeft reaches zero and its '}'
// is read.
struct SFrame {
  std::string sClose;  // markup that ends the container
  std::size_t nLeft;   // entries still to read
};

class CReader {
 public:
  explicit CReader(std::string_view sv) : m_sv(sv) {}

  // This records the offset and reason, and returns false so that callers can fail in one
  // statement. m_sError is never cleared, so the first reason stands.
  bool bFail(const char* pszWhy) {
    m_sError = "offset " + std::to_string(m_nPos) + ": " + pszWhy;
    return false;
  }
  const std::string& sError() const { return m_sError; }
  std::size_t nLeft() const { return m_sv.size() - m_nPos; }
  // This skips whitespace. It is used only after the top value, so trailing whitespace is allowed.
  bool bAtEnd() {
    while (m_nPos < m_sv.size() &&
           (m_sv[m_nPos] == ' ' || m_sv[m_nPos] == '\t' || m_sv[m_nPos] == '\r' || m_sv[m_nPos] == '\n'))
      ++m_nPos;
    return m_nPos == m_sv.size();
  }
  bool bTake(char c) {
    if (m_nPos < m_sv.size() && m_sv[m_nPos] == c) {
      ++m_nPos;
      return true;
    }
    return false;
  }
  // Digits with an optional sign, as written.
  bool bNumber(std::string& s, bool bSigned) {
    std::size_t nStart = m_nPos;
    if (bSigned && m_nPos < m_sv.size() && (m_sv[m_nPos] == '-' || m_sv[m_nPos] == '+')) ++m_nPos;
    while (m_nPos < m_sv.size() && bIsDigit(m_sv[m_nPos])) ++m_nPos;
    if (m_nPos == nStart || !bIsDigit(m_sv[m_nPos - 1])) return bFail("number expected");
    s.assign(m_sv.substr(nStart, m_nPos - nStart));
    return true;
  }
  // Nine digits at most keeps stoul within 32 bits. Since every entry or byte needs input, a count
  // larger than what remains is refused. For example, "a:5:{" with only three bytes left fails.
  bool bCount(std::size_t& n) {
    std::string s;
    if (!bNumber(s, false)) return false;
    // Every entry takes several bytes: a count beyond the input is a lie.
    if (s.size() > 9 || std::stoul(s) > nLeft()) return bFail("length or count beyond the end of the text");
    n = std::stoul(s);
    return true;
  }
  // s:LEN:"BYTES" after the type letter and its colon; the length is checked
  // against what is left before anything is read.
  bool bQuoted(std::string& s) {
    // The bytes are taken by length, not by scanning for a quote, so s:3:"a"b"; reads a"b. The n +
    // 1 check includes the closing quote.
    std::size_t n = 0;
    // If bCount already failed, its reason is kept; otherwise the generic reason applies.
    if (!bCount(n) || !bTake(':') || !bTake('"')) return m_sError.empty() ? bFail("string expected") : false;
    if (n + 1 > nLeft()) return bFail("length or count beyond the end of the text");
    s.assign(m_sv.substr(m_nPos, n));
    m_nPos += n;
    if (!bTake('"')) return bFail("string length does not match its text");
    return true;
  }
  // Up to and including the ';' of a floating-point value.
  bool bDouble(std::string& s) {
    std::size_t nEnd = m_sv.find(';', m_nPos);
    if (nEnd == std::string_view::npos || nEnd == m_nPos) return bFail("number expected");
    for (std::size_t i = m_nPos; i < nEnd; ++i) {
      char c = m_sv[i];
      if (!bIsDigit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E' && !bIsLetter(c))
        return bFail("number expected");
    }
    s.assign(m_sv.substr(m_nPos, nEnd - m_nPos));
    m_nPos = nEnd + 1;
    return true;
  }

  bool bValue(SValue& v);
  bool bKey(std::string& sKey);

 private:
  std::string_view m_sv;
  std::size_t m_nPos = 0;
  std::string m_sError;
};

// N; has no colon, so it is handled before the ':' check. For a or O, only the header up to '{' is
// read.
bool CReader::bValue(SValue& v) {
  if (nLeft() < 2) return bFail("value expected");
  char cType = m_sv[m_nPos++];
  v = SValue();
  if (cType == 'N') return bTake(';') ? true : bFail("';' expected");
  if (!bTake(':')) return bFail("':' expected");
  switch (cType) {
    case 'b':
      if (!bTake('0') && !bTake('1')) return bFail("0 or 1 expected");
      v.sText = m_sv[m_nPos - 1];
      break;
    case 'i':
    case 'r':
    case 'R':
      if (!bNumber(v.sText, cType == 'i')) return false;
      break;
    case 'd':
      return bDouble(v.sText);
    case 's':
      if (!bQuoted(v.sText)) return false;
      break;
    case 'a':
      v.eKind = EKind::kArray;
      if (!bCount(v.nCount) || !bTake(':') || !bTake('{'))
        return m_sError.empty() ? bFail("'{' expected") : false;
      return true;
    case 'O':
      v.eKind = EKind::kObject;
      if (!bQuoted(v.sText)) return false;
      if (!bTake(':') || !bCount(v.nCount) || !bTake(':') || !bTake('{'))
        return m_sError.empty() ? bFail("'{' expected") : false;
      return true;
    default:
      // Steps back so the error offset points at the unknown type letter.
      --m_nPos;
      return bFail("unknown value type");
  }
  return bTake(';') ? true : bFail("';' expected");
}

// Only i and s keys are accepted. Object property names arrive as s keys too.
bool CReader::bKey(std::string& sKey) {
  if (nLeft() < 2) return bFail("key expected");
  char cType = m_sv[m_nPos++];
  if (!bTake(':')) return bFail("':' expected");
  if (cType == 'i') {
    if (!bNumber(sKey, true)) return false;
  } else if (cType == 's') {
    if (!bQuoted(sKey)) return false;
  } else {
    return bFail("array keys are integers or strings");
  }
  return bTake(';') ? true : bFail("';' expected");
}

// Text content: escaped, with the control characters XML cannot hold made "?".
void AppendText(std::string& sXml, std::string_view sv) {
  std::string s(sv);
  for (char& c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') c = '?';
  }
  NXml::AppendEscaped(sXml, s, false);
}

}  // namespace

// Traces: "0" becomes "idx_0", "\0*\0name" becomes "name", and "first name" becomes "first_name".
// Class names are converted by this rule as well.
std::string sPhpKeyToElementName(std::string_view svKey) {
  // Private and protected properties carry "\0Class\0" or "\0*\0" before the name.
  std::size_t nNul = svKey.rfind('\0');
  if (nNul != std::string_view::npos) svKey.remove_prefix(nNul + 1);
  std::string s;
  if (svKey.empty() || !bIsLetter(svKey[0])) s = "idx_";
  for (char c : svKey) s += bIsNameChar(c) ? c : '_';
  return s;
}

bool bUnserializePhpToXml(std::string_view svText, std::string& sXml, std::string& sError) {
  // Leading whitespace is removed first, so error offsets count from the first value byte.
  std::size_t nFirst = svText.find_first_not_of(" \t\r\n");
  svText.remove_prefix(nFirst == std::string_view::npos ? svText.size() : nFirst);
  CReader reader(svText);
  std::string sOut;
  std::vector<SFrame> stack;
  // bTop is true only for the first value. Afterwards, the loop runs while any container is still
  // open.
  bool bTop = true;
  while (bTop || !stack.empty()) {
    std::string sName;
    if (!stack.empty()) {
      if (stack.back().nLeft == 0) {
        if (!reader.bTake('}')) return reader.bFail("'}' expected"), sError = reader.sError(), false;
        sOut += stack.back().sClose;
        stack.pop_back();
        continue;
      }
      // The count drops before the key is read, so a failing entry still counts as taken. The
      // parse then stops anyway.
      --stack.back().nLeft;
      std::string sKey;
      if (!reader.bKey(sKey)) return sError = reader.sError(), false;
      sName = sPhpKeyToElementName(sKey);
    }
    SValue v;
    if (!reader.bValue(v)) return sError = reader.sError(), false;
    if (v.eKind == EKind::kScalar) {
      // A top-level scalar gives text with no element. For example, i:5; gives "5".
      if (bTop) {
        AppendText(sOut, v.sText);
      } else {
        sOut += "<" + sName + ">";
        AppendText(sOut, v.sText);
        sOut += "</" + sName + ">";
      }
    } else {
      // The depth is checked before pushing, so at most kMaxPhpDepth containers are open at once.
      if (stack.size() >= kMaxPhpDepth)
        return reader.bFail("nested too deeply"), sError = reader.sError(), false;
      std::string sOpen, sClose;
      std::string sContainer =
          v.eKind == EKind::kArray ? std::string("array") : sPhpKeyToElementName(v.sText);
      if (bTop) {
        sOpen = "<" + sContainer + ">";
        sClose = "</" + sContainer + ">";
      } else if (v.eKind == EKind::kArray) {
        sOpen = "<" + sName + ">";
        sClose = "</" + sName + ">";
      } else {
        // An object inside an entry is wrapped twice: the key's element holds the class's element.
        // For example, a:1:{s:1:"x";O:8:"stdClass":0:{}} gives
        // <array><x><stdClass></stdClass></x></array>.
        sOpen = "<" + sName + "><" + sContainer + ">";
        sClose = "</" + sContainer + "></" + sName + ">";
      }
      sOut += sOpen;
      stack.push_back({std::move(sClose), v.nCount});
    }
    bTop = false;
  }
  if (!reader.bAtEnd()) return reader.bFail("text after the value"), sError = reader.sError(), false;
  // Output is appended only on success, so a failed parse leaves the caller's sXml unchanged.
  sXml += sOut;
  return true;
}

}  // namespace NECommerce
