// Shared by the code-page files: the UTF-16 step every conversion goes through.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace NText::NCodePageDetail {

// Windows-1252 byte -> UTF-16 unit (the five unassigned bytes map to the C1
// controls of the same value, as the Windows converter does).
char16_t Cp1252ToWide(unsigned char c);
// UTF-16 unit -> Windows-1252 byte; false when there is none.
bool WideToCp1252(char16_t w, unsigned char& c);

// Decoders/encoders for code pages without a built-in table (glibc iconv).
// False when the code page is unknown. Bad input becomes U+FFFD (decoding) or
// "?" (encoding, with *pbLossy set).
bool IconvToWide(std::string_view s, std::uint32_t nCodePage, std::u16string& wOut);
bool IconvFromWide(std::u16string_view w, std::uint32_t nCodePage, std::string& sOut, bool* pbLossy);

}  // namespace NText::NCodePageDetail
