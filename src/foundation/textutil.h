// Byte-string utilities: encodings, cleaning and comparison. Texts are bytes in
// the host's ANSI code page (Windows-1252 unless the host says otherwise).
// Functions that produce text empty their output first; none throws on bad input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CHostVariant;

namespace NText {

inline constexpr std::size_t kUnknownLength = static_cast<std::size_t>(-1);  // NUL-terminated input

// Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(const void* pData, std::size_t nLength);
std::string Base64Encode(std::string_view s);
std::string Base64Encode(const CHostVariant& vBytes);  // a byte-buffer variant; empty otherwise
// Skips characters outside the alphabet; stops silently at nCapacity; drops a
// trailing incomplete group. Returns the number of bytes written.
std::size_t Base64Decode(const char* pszText, std::size_t nLength, std::uint8_t* pOut, std::size_t nCapacity);
std::vector<std::uint8_t> Base64Decode(std::string_view sText);
std::string Base64DecodeToString(std::string_view sText);

// "%xx" with lower-case hex for every byte that is not an ASCII letter or digit.
std::string UrlEncode(std::string_view s);
// "+" is a space, "%hh" a byte. The string form gives "" on a bad escape; the
// other returns false and keeps what was decoded before the fault.
std::string UrlDecode(std::string_view s);
bool UrlDecode(std::string_view s, std::string& sOut);

std::string HtmlEscape(std::string_view s);
void JsonEscapeInPlace(std::string& s);

// Cleaning.
void SanitiseFileName(std::string& s);
void RemoveLineBreaks(std::string& s);
void TrimSpaces(std::string& s);
std::size_t ReplaceAll(std::string& s, std::string_view sFrom, std::string_view sTo);
void NormaliseLineEnds(std::string& s);
void TrimTrailing(std::string& s, std::string_view sSet);

// Comparison. Flags: 1 ignore case, 3 ignore case and accents. Returns -1, 0, 1.
inline constexpr std::uint32_t kCompareIgnoreCase = 1;
inline constexpr std::uint32_t kCompareIgnoreCaseAndAccents = 3;
int CompareText(std::string_view a, std::string_view b, std::uint32_t dwFlags);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool EqualsNoCaseNoAccent(std::string_view a, std::string_view b);
void ToUpperInPlace(std::string& s);  // by the Windows-1252 upper-case map
void ToLowerInPlace(std::string& s);
// Windows-1252 byte maps.
unsigned char StripAccent(unsigned char c);
unsigned char UpperCase(unsigned char c);
unsigned char LowerCase(unsigned char c);

}  // namespace NText
