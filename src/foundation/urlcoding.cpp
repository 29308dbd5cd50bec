// URL coding: "%xx" (lower-case hex) for every byte that is not a letter or digit.
#include "foundation/textutil.h"

namespace NText {
namespace {

// Indexed by a 4-bit value, 0-15.
constexpr char kHexLower[] = "0123456789abcdef";

// -1 marks a non-hex character, which the decoder checks for both digits.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string UrlEncode(std::string_view s) {
  std::string sOut;
  // The worst case writes three bytes for every input byte.
  sOut.reserve(s.size() * 3);
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (IsAsciiAlnum(c)) {
      sOut += ch;
    } else {
      sOut += '%';
      // High nibble then low; a space (0x20) becomes "%20" and '-' becomes "%2d".
      sOut += kHexLower[c >> 4];
      sOut += kHexLower[c & 15];
    }
  }
  return sOut;
}

bool UrlDecode(std::string_view s, std::string& sOut) {
  sOut.clear();
  sOut.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // A '+' decodes to a space; UrlEncode writes a literal '+' as "%2b", so encoded text comes
    // back unchanged.
    if (c == '+') {
      sOut += ' ';
    } else if (c == '%') {
      // A missing digit at the end counts as invalid, so "%4" fails.
      int hi = i + 1 < s.size() ? HexValue(s[i + 1]) : -1;
      int lo = i + 2 < s.size() ? HexValue(s[i + 2]) : -1;
      if (hi < 0 || lo < 0) return false;
      // "%41" yields the byte 0x41.
      sOut += static_cast<char>((hi << 4) | lo);
      // Together with the loop's ++i this skips both hex digits.
      i += 2;
    } else {
      sOut += c;
    }
  }
  return true;
}

std::string UrlDecode(std::string_view s) {
  std::string sOut;
  // A partial result is discarded, so any bad escape yields an empty string.
  if (!UrlDecode(s, sOut)) sOut.clear();
  return sOut;
}

}  // namespace NText
