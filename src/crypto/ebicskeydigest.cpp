/*
 * Builds the EBICS key digests: exponent and modulus become lower-case hex without leading zeros,
 * joined by one space and hashed with SHA-256, while a certificate's DER is hashed as it is.
 */
#include "crypto/ebicskeydigest.h"

#include "crypto/base64.h"
#include "crypto/digest.h"

namespace NCrypto {
namespace {
std::string HexNoLeadingZeros(std::string_view sBytes) {
  std::string s = sHexEncodeLower(sBytes);
  std::size_t i = s.find_first_not_of('0');
  // Bytes 01 00 01 give "010001" and then "10001"; hex made only of zeros, or no hex at all, gives
  // "0".
  return i == std::string::npos ? "0" : s.substr(i);
}
}  // namespace

std::string sEbicsKeyDigestText(const CPublicKey& key) {
  if (!key.bIsLoaded()) return {};
  return HexNoLeadingZeros(key.sExponent()) + " " + HexNoLeadingZeros(key.sModulus());
}

std::string sEbicsPublicKeyDigest(const CPublicKey& key) {
  std::string s = sEbicsKeyDigestText(key);
  return s.empty() ? s : sSha256(s);
}

std::string sEbicsCertificateDigest(const CCertificate& cert) {
  std::string s = cert.sDer();
  return s.empty() ? s : sSha256(s);
}

}  // namespace NCrypto
