// AES in CBC mode with a zero initialisation vector, as EBICS uses it for
// order data (E002). Encryption pads with PKCS#7; decryption accepts PKCS#7
// and ANSI X9.23 padding (last byte = pad length, earlier pad bytes free).
#pragma once
#include <string>
#include <string_view>

#include "crypto/cryptoobject.h"

namespace NCrypto {

class CAes : public CCryptoObject {
 public:
  ~CAes();
  // Key of 16, 24 or 32 bytes (AES-128/192/256). Any other size fails. The
  // key is wiped when replaced and at destruction.
  bool bSetKey(std::string_view sKey);
  // nBits must equal 8 times the key size when given (0: not checked).
  bool bSetKey(std::string_view sKey, unsigned nBits);

  bool bEncrypt(std::string_view sPlain, std::string& sCipher);
  // Fails on an empty input, a length that is not a multiple of 16 or a last
  // byte outside 1..16.
  bool bDecrypt(std::string_view sCipher, std::string& sPlain);

  // The same with the cipher text in base64 (no line breaks).
  bool bEncryptToBase64(std::string_view sPlain, std::string& sBase64);
  bool bDecryptFromBase64(std::string_view sBase64, std::string& sPlain);

 private:
  std::string m_sKey;
};

}  // namespace NCrypto
