/*
 * Draws bytes from OpenSSL's RAND_bytes. The 16-byte helpers return an empty string when the
 * generator fails, and the hex form is made with sHexEncode.
 */
#include <openssl/rand.h>

#include "crypto/base64.h"
#include "crypto/random.h"

namespace NCrypto {

bool bRandomBytes(std::size_t nCount, std::string& sOut) {
  sOut.assign(nCount, '\0');
  // A request for zero bytes succeeds without calling the generator.
  if (nCount == 0) return true;
  if (RAND_bytes(reinterpret_cast<unsigned char*>(sOut.data()), static_cast<int>(nCount)) != 1) {
    sOut.clear();
    return false;
  }
  return true;
}

std::string sRandom16() {
  std::string s;
  bRandomBytes(16, s);
  return s;
}

std::string sRandom16Hex() {
  std::string s = sRandom16();
  return s.empty() ? s : sHexEncode(s);
}

}  // namespace NCrypto
