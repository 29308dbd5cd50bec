// SHA-256 and SHA-1 digests of byte strings.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace NCrypto {

std::string sSha256(std::string_view sBytes);        // 32 raw bytes
std::string sSha256Hex(std::string_view sBytes);     // 64 upper-case hex digits
std::string sSha256Base64(std::string_view sBytes);  // 44 characters
std::string sSha1(std::string_view sBytes);          // 20 raw bytes (certificate thumbprints)

// SHA-256 fed in pieces, for data that are hashed without being gathered in
// one string first. Not shared between threads.
class CSha256 {
 public:
  CSha256();
  ~CSha256();
  CSha256(const CSha256&) = delete;
  CSha256& operator=(const CSha256&) = delete;
  void Update(std::string_view sBytes);
  // The 32 raw bytes of everything fed so far (empty if the digest could not
  // be set up); the object then starts over.
  std::string sFinal();

 private:
  struct SState;
  std::unique_ptr<SState> m_pState;
};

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
