// An RSA public key. Loaded from the forms EBICS banks hand out (PEM, DER
// SubjectPublicKeyInfo, PKCS#1, the XML form RSAPublicKey/Modulus/Exponent)
// and written back in each of them. Copies share the key.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "crypto/cryptoobject.h"

namespace NCrypto {

struct SKeyHandle;  // defined by the back-end

class CPublicKey : public CCryptoObject {
 public:
  bool bIsLoaded() const { return m_pKey != nullptr; }

  // Recognises the form: "-----BEGIN" starts PEM (PUBLIC KEY or RSA PUBLIC
  // KEY), a "<" starts the XML form, anything else is taken as base64 of DER
  // (SubjectPublicKeyInfo, or a PKCS#1 RSAPublicKey).
  bool bLoadFromText(std::string_view sText);
  // Raw DER bytes, SubjectPublicKeyInfo or PKCS#1.
  bool bLoadDer(std::string_view sDer);
  // XML form; the elements are found by local name, so "ds:Modulus" inside
  // "ds:RSAKeyValue" (even with the prefix undeclared) is accepted too.
  bool bLoadXml(std::string_view sXml);
  // Big-endian unsigned bytes of modulus and public exponent.
  bool bLoadModulusExponent(std::string_view sModulus, std::string_view sExponent);

  // "<RSAPublicKey><Modulus>b64</Modulus><Exponent>b64</Exponent></RSAPublicKey>";
  // empty when no key is loaded.
  std::string sXml() const;
  // PEM, PKCS#1 form ("-----BEGIN RSA PUBLIC KEY-----").
  std::string sPem() const;
  std::string sDer() const;        // SubjectPublicKeyInfo DER
  std::string sDerBase64() const;  // the same in base64
  // Big-endian bytes without leading zero bytes; empty when no key.
  std::string sModulus() const;
  std::string sExponent() const;
  int nBits() const;

  // For the back-end.
  const std::shared_ptr<SKeyHandle>& pHandle() const { return m_pKey; }
  void SetHandle(std::shared_ptr<SKeyHandle> p) { m_pKey = std::move(p); }

 private:
  std::shared_ptr<SKeyHandle> m_pKey;
};

}  // namespace NCrypto
