// RSA operations with PKCS#1 v1.5 padding: encryption of a transaction key
// with a bank's public key, its decryption with the subscriber's private key,
// and RSASSA-PKCS1-v1_5 signatures over SHA-256.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "crypto/certificate.h"
#include "crypto/cryptoobject.h"
#include "crypto/publickey.h"

namespace NCrypto {

class CRsa : public CCryptoObject {
 public:
  // Takes the certificate's public key and, when bWithPrivateKey, its
  // private key (false when it has none or the PIN does not open it).
  bool bUseCertificate(CCertificate& cert, bool bWithPrivateKey);
  bool bImportPublicKey(const CPublicKey& key);
  bool bImportXmlPublicKey(std::string_view sXml);
  bool bExportPublicKey(CPublicKey& key);

  bool bEncrypt(std::string_view sPlain, std::string& sCipher);  // public key
  bool bDecrypt(std::string_view sCipher, std::string& sPlain);  // private key

  // Signature of SHA-256(sData) with the private key: raw bytes or base64.
  bool bSignSha256(std::string_view sData, std::string& sSignature);
  bool bSignSha256Base64(std::string_view sData, std::string& sBase64);
  // The same signature from a SHA-256 digest taken elsewhere (32 raw bytes),
  // for data hashed piece by piece; PKCS#1 v1.5 is deterministic, so both
  // ways give the same bytes.
  bool bSignSha256Digest(std::string_view sDigest, std::string& sSignature);
  bool bSignSha256DigestBase64(std::string_view sDigest, std::string& sBase64);
  // True only when sSignature is a valid signature of SHA-256(sData); a
  // mismatch leaves a last error like any other failure.
  bool bVerifySha256(std::string_view sData, std::string_view sSignature);

 private:
  std::shared_ptr<SKeyHandle> m_pPublic;
  std::shared_ptr<SKeyHandle> m_pPrivate;
};

}  // namespace NCrypto
