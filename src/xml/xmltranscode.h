// Fast paths of the document text conversions: most texts are ASCII, or
// UTF-8 going into a Windows-1252 document, and both are worth one pass
// without the UTF-16 step of the general converters.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace NXml {

// Length of the leading run of ASCII bytes (below 0x80); sv.size() when the
// whole text is ASCII. Scans 16 bytes at a time.
std::size_t nAsciiPrefix(std::string_view sv);
inline bool bAllAscii(std::string_view sv) { return nAsciiPrefix(sv) == sv.size(); }

// UTF-8 to Windows-1252 in one pass, with the results of the UTF-16 route:
// a character without a Windows-1252 form, and each maximal invalid
// sequence, become one "?". False when that happened.
bool bUtf8ToCp1252(std::string_view svIn, std::string& sOut);
// The same over the text itself, which never grows: no second copy of a
// large document.
bool bUtf8ToCp1252InPlace(std::string& s);

}  // namespace NXml
