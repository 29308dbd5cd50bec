// SHA-256 and SHA-1 digests of byte strings.
#pragma once
#include <string>
#include <string_view>

namespace NCrypto {

std::string sSha256(std::string_view sBytes);        // 32 raw bytes
std::string sSha256Hex(std::string_view sBytes);     // 64 upper-case hex digits
std::string sSha256Base64(std::string_view sBytes);  // 44 characters
std::string sSha1(std::string_view sBytes);          // 20 raw bytes (certificate thumbprints)

// The "digest and cipher" object of the toolkit: a digest algorithm and an
// output encoding chosen by name, then texts or bytes hashed and encoded.
class CDigest {
 public:
  // "sha256" (the only algorithm offered); false otherwise.
  bool bSetAlgorithm(std::string_view sName);
  // "base64" or "hex"; false otherwise.
  bool bSetEncoding(std::string_view sName);
  // The digest of the bytes in the chosen encoding.
  std::string sHash(std::string_view sBytes) const;
  // Encoding and decoding with the chosen encoding; decode is strict.
  std::string sEncode(std::string_view sBytes) const;
  bool bDecode(std::string_view sText, std::string& sBytes) const;

 private:
  bool m_bHex = false;
};

}  // namespace NCrypto
