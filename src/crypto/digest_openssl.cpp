#include <openssl/evp.h>
#include <openssl/sha.h>

#include "crypto/base64.h"
#include "crypto/digest.h"

namespace NCrypto {

std::string sSha256(std::string_view s) {
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
         reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string sSha256Hex(std::string_view s) { return sHexEncode(sSha256(s)); }
std::string sSha256Base64(std::string_view s) { return sBase64Encode(sSha256(s)); }

std::string sSha1(std::string_view s) {
  std::string out(SHA_DIGEST_LENGTH, '\0');
  SHA1(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
       reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

bool CDigest::bSetAlgorithm(std::string_view sName) {
  return sName == "sha256" || sName == "SHA256" || sName == "sha-256" || sName == "SHA-256";
}

bool CDigest::bSetEncoding(std::string_view sName) {
  if (sName == "hex" || sName == "HEX") {
    m_bHex = true;
    return true;
  }
  if (sName == "base64" || sName == "BASE64") {
    m_bHex = false;
    return true;
  }
  return false;
}

std::string CDigest::sHash(std::string_view sBytes) const { return sEncode(sSha256(sBytes)); }

std::string CDigest::sEncode(std::string_view sBytes) const {
  return m_bHex ? sHexEncode(sBytes) : sBase64Encode(sBytes);
}

bool CDigest::bDecode(std::string_view sText, std::string& sBytes) const {
  return m_bHex ? bHexDecode(sText, sBytes) : bBase64Decode(sText, sBytes);
}

}  // namespace NCrypto
