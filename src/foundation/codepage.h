// Code-page conversions. The ANSI code page is Windows-1252 unless set
// otherwise; any Windows code page number converts (through iconv for those
// without a built-in table). Invalid input becomes U+FFFD, unmappable
// characters become "?", as the Windows converters do.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace NText {

inline constexpr std::uint32_t kCodePage1252 = 1252;
inline constexpr std::uint32_t kCodePageUtf8 = 65001;
inline constexpr std::uint32_t kCodePageUtf16LE = 1200;

void SetAnsiCodePage(std::uint32_t nCodePage);
std::uint32_t AnsiCodePage();

std::u16string AnsiToWide(std::string_view s);
std::u16string Utf8ToWide(std::string_view s);
std::string WideToUtf8(std::u16string_view s);
// False when a character had no ANSI form (it became "?").
bool WideToAnsi(std::u16string_view s, std::string& sOut);
std::string WideToAnsi(std::u16string_view s);
std::string AnsiToUtf8(std::string_view s);
// AnsiToUtf8 with the ASCII characters of sAsciiDropped left out of the
// result; one pass without a UTF-16 copy when the ANSI code page is 1252.
std::string AnsiToUtf8Dropping(std::string_view s, std::string_view sAsciiDropped);
std::string Utf8ToAnsi(std::string_view s);
// Any code page to any, through UTF-16. Empty on failure (unknown code page).
bool Recode(std::string_view s, std::uint32_t nFrom, std::uint32_t nTo, std::string& sOut);
// In place: on failure the text becomes empty.
bool RecodeInPlace(std::string& s, std::uint32_t nFrom, std::uint32_t nTo);
bool IsValidUtf8(std::string_view s);

// One step of Recode: bytes of a code page to UTF-16 and back. False (and an
// empty result) for an unknown code page; *pbLossy tells that a character had
// no form in the target and became "?".
bool CodePageToWide(std::string_view s, std::uint32_t nCodePage, std::u16string& wOut);
bool WideToCodePage(std::u16string_view w, std::uint32_t nCodePage, std::string& sOut,
                    bool* pbLossy = nullptr);
// The iconv name of a Windows code page number; null when there is none.
const char* IconvName(std::uint32_t nCodePage);

}  // namespace NText
