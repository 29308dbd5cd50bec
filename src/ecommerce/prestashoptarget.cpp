/*
 * Builds the text of a request target and checks values before they enter it. Path segments,
 * parameter names and parameter values are converted from the host code page to UTF-8, then
 * percent-encoded leaving only unreserved characters. Raw host query texts are encoded more
 * loosely and sText appends them after every named parameter. The three validators let callers
 * refuse identifiers, filter values and field names that would change the path or the filter.
 */
#include "ecommerce/prestashoptarget.h"

#include "foundation/codepage.h"

namespace NECommerce {
namespace {

// Covers bytes 0x00 to 0x1F and DEL only; bytes from 0x80 up are not controls here, so non-ASCII
// letters pass.
bool bControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// RFC 3986 unreserved characters stay; every other byte becomes %XX.
std::string sPercentEncode(std::string_view sv) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(sv.size());
  for (char c : sv) {
    unsigned char b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      s += c;
    } else {
      // For example, a blank (0x20) becomes %20 and the UTF-8 byte 0xC3 becomes %C3.
      s += '%';
      s += kHex[b >> 4];
      s += kHex[b & 15];
    }
  }
  return s;
}

}  // namespace

bool bValidIdentifier(std::string_view sv) {
  // A lone "." and any ".." are refused so a segment cannot step within the path. "|" is refused
  // because it is the separator that association ids are joined with.
  if (sv.empty() || sv == "." || sv.find("..") != std::string_view::npos) return false;
  for (char c : sv)
    if (c == '/' || c == '\\' || c == '[' || c == ']' || c == '|' || c == ',' || bControl(c)) return false;
  return true;
}

// An empty value passes, as does ","; _bFilterByIDXXX_NotIDField refuses both itself.
bool bValidFilterValue(std::string_view sv) {
  for (char c : sv)
    if (c == '[' || c == ']' || c == '|' || bControl(c)) return false;
  return true;
}

bool bValidFieldName(std::string_view sv) {
  if (sv.empty()) return false;
  for (char c : sv)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

// Texts are in the host's code page; the shop reads UTF-8.
void CRequestTarget::AddSegment(std::string_view svSegment) {
  m_sPath += '/';
  m_sPath += sPercentEncode(NText::AnsiToUtf8(svSegment));
}

void CRequestTarget::AddRaw(std::string_view svRaw) {
  // Bytes that a URI cannot hold (blanks, controls, non-ASCII) are encoded
  // too, so that the text reaches the shop as the host wrote it.
  static constexpr char kHex[] = "0123456789ABCDEF";
  static constexpr std::string_view kUnsafe = "#\"<>\\^`{}";
  std::string s;
  for (char c : NText::AnsiToUtf8(svRaw)) {
    unsigned char b = static_cast<unsigned char>(c);
    // Brackets get lower-case hex and are always encoded. "&", "=" and "%" pass unchanged, so one
    // host text can carry several parameters and its own escapes.
    if (c == '[') {
      s += "%5b";
    } else if (c == ']') {
      s += "%5d";
    } else if (b <= 0x20 || b >= 0x7F || kUnsafe.find(c) != std::string_view::npos) {
      s += '%';
      s += kHex[b >> 4];
      s += kHex[b & 15];
    } else {
      s += c;
    }
  }
  m_aRaw.push_back(std::move(s));
}

bool CRequestTarget::bHasParam(std::string_view svName) const {
  for (const auto& p : m_aParams)
    if (p.first == svName) return true;
  return false;
}

std::string CRequestTarget::sText() const {
  std::string s = m_sPath;
  char cSep = '?';
  for (const auto& [sName, sValue] : m_aParams) {
    s += cSep;
    s += sPercentEncode(NText::AnsiToUtf8(sName));
    s += '=';
    s += sPercentEncode(NText::AnsiToUtf8(sValue));
    cSep = '&';
  }
  for (const std::string& sRaw : m_aRaw) {
    // Empty raw texts are skipped so no stray "?" or "&" is added; the separator stays "?" until
    // something has been appended.
    if (sRaw.empty()) continue;
    s += cSep;
    s += sRaw;
    cSep = '&';
  }
  return s;
}

}  // namespace NECommerce
