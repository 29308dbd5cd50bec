// Base64 (RFC 4648, "=" padding, no line breaks) and hexadecimal codings of
// byte strings. Bytes travel in std::string throughout the toolkit.
#pragma once
#include <string>
#include <string_view>

namespace NCrypto {

std::string sBase64Encode(std::string_view sBytes);
// Strict decoding: white space (CR, LF, TAB, space) is skipped; any other
// character outside the alphabet, a length that is not a multiple of four or
// misplaced "=" makes it return false (sOut is then empty).
bool bBase64Decode(std::string_view sText, std::string& sOut);

// Upper-case hexadecimal, two digits per byte.
std::string sHexEncode(std::string_view sBytes);
std::string sHexEncodeLower(std::string_view sBytes);
// Either case; white space and ':' between pairs are skipped (thumbprints are
// often copied as "AB:CD:..."). False on any other character or an odd count.
bool bHexDecode(std::string_view sText, std::string& sOut);

}  // namespace NCrypto
