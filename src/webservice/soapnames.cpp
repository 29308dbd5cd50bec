// XML names as namespaces accept them, and the envelope namespaces.
#include <cstdint>

#include "webservice/soap.h"

namespace NWebService {
namespace {

// Decodes one UTF-8 character at s[n]; false on a malformed sequence.
bool bNextCodePoint(std::string_view s, std::size_t& n, std::uint32_t& c) {
  auto b = static_cast<unsigned char>(s[n]);
  int nMore = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  // The lead byte sets the number of continuation bytes, and all of them must lie inside s.
  if (nMore < 0 || n + static_cast<std::size_t>(nMore) >= s.size()) return false;
  // The lead byte keeps only its payload bits: "\xC3\xA9" gives 0x03, then (0x03 << 6) | 0x29 =
  // 0xE9.
  c = nMore == 0 ? b : b & (0x3F >> nMore);
  for (int i = 1; i <= nMore; ++i) {
    auto k = static_cast<unsigned char>(s[n + static_cast<std::size_t>(i)]);
    if ((k & 0xC0) != 0x80) return false;
    c = (c << 6) | (k & 0x3F);
  }
  static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (two bytes decoding below 0x80), values past U+10FFFF and surrogates.
  // On failure n does not move.
  if (c < kMin[nMore] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  n += static_cast<std::size_t>(nMore) + 1;
  return true;
}

// NameStartChar of XML 1.0 (fifth edition), without ":".
bool bNameStart(std::uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool bNameChar(std::uint32_t c) {
  return bNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

std::string_view svWithoutFinalSlash(std::string_view s) {
  if (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

// Only ASCII letters are folded; other bytes must match exactly.
bool bEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool bIsXmlNcName(std::string_view s) {
  if (s.empty()) return false;
  std::size_t n = 0;
  bool bFirst = true;
  while (n < s.size()) {
    std::uint32_t c = 0;
    if (!bNextCodePoint(s, n, c)) return false;
    // The first code point must start a name and the rest must continue one, so "1a" fails and
    // "a1" passes; ":" is in neither set, so any colon fails.
    if (bFirst ? !bNameStart(c) : !bNameChar(c)) return false;
    bFirst = false;
  }
  return true;
}

bool bIsXmlQName(std::string_view s) {
  std::size_t nColon = s.find(':');
  if (nColon == std::string_view::npos) return bIsXmlNcName(s);
  // Only the first colon splits. "a:b:c" fails because "b:c" contains a colon, and ":a" or "a:"
  // fail on their empty part.
  return bIsXmlNcName(s.substr(0, nColon)) && bIsXmlNcName(s.substr(nColon + 1));
}

bool bIsSoapEnvelopeNs(std::string_view svNs, ESoapVersion& eVersion) {
  // The final "/" is dropped on both sides and case is ignored, so either namespace still matches
  // without its final slash or in upper case.
  std::string_view s = svWithoutFinalSlash(svNs);
  if (bEqualsNoCase(s, svWithoutFinalSlash(kSoap11EnvelopeNs))) {
    eVersion = ESoapVersion::k11;
    return true;
  }
  if (bEqualsNoCase(s, svWithoutFinalSlash(kSoap12EnvelopeNs))) {
    eVersion = ESoapVersion::k12;
    return true;
  }
  // eVersion is left as it was when neither namespace matches.
  return false;
}

}  // namespace NWebService
