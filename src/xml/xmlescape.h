// Escaping of text and attribute values, and decoding of character and
// entity references (the five XML entities, "&#N;", "&#xH;" and the HTML 4
// named entities).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace NXml {

// Appends sv with "&", "<" and ">" escaped; with bAttribute also both quotes.
void AppendEscaped(std::string& s, std::string_view sv, bool bAttribute);
bool bNeedsEscape(std::string_view sv, bool bAttribute);

// Appends sv with its references decoded; a character goes out in UTF-8 when
// bUtf8, else in the ANSI code page ("?" when it has no ANSI form). A reference
// that is not understood is kept as written.
void AppendDecoded(std::string& s, std::string_view sv, bool bUtf8);

// The code of a named entity (HTML 4 table and "apos"), or 0.
std::uint32_t nEntityCode(std::string_view svName);

// Appends character nCode in UTF-8 or ANSI.
void AppendCharacter(std::string& s, std::uint32_t nCode, bool bUtf8);

}  // namespace NXml
