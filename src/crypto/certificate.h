// An X.509 certificate, with or without its private key. Loaded from the
// certificate store by thumbprint, from DER/PEM/base64 bytes or from a
// PKCS#12 file. Copies share the certificate and the key.
//
// A private key read encrypted from the store stays encrypted until it is
// first used; the smart-card PIN (SetSmartCardPin) is its passphrase.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/cryptoobject.h"
#include "crypto/publickey.h"

namespace NCrypto {

struct SCertHandle;
struct SPrivateKeyState;

// Key usage bits as X.509 numbers them (first byte of the bit string).
inline constexpr std::uint32_t kKeyUsageDigitalSignature = 0x80;
inline constexpr std::uint32_t kKeyUsageNonRepudiation = 0x40;
inline constexpr std::uint32_t kKeyUsageKeyEncipherment = 0x20;
inline constexpr std::uint32_t kKeyUsageDataEncipherment = 0x10;
inline constexpr std::uint32_t kKeyUsageKeyCertSign = 0x04;

class CCertificate : public CCryptoObject {
 public:
  CCertificate();
  ~CCertificate();
  CCertificate(const CCertificate&);
  CCertificate& operator=(const CCertificate&);

  bool bIsLoaded() const { return m_pCert != nullptr; }

  // Looks the certificate and its private key up in the user's certificate
  // store (CCertStore, default folder) by SHA-1 thumbprint. sEncoding must be
  // "hex" (either case, ':' and spaces allowed).
  bool bLoadByThumbprint(std::string_view sThumbprint, std::string_view sEncoding = "hex");
  // DER, PEM ("-----BEGIN CERTIFICATE-----") or base64 of DER.
  bool bLoadFromBytes(std::string_view sData);
  bool bLoadFromBase64(std::string_view sBase64);
  // PKCS#12 (.pfx/.p12). The password is usually empty; files protected with
  // legacy algorithms (RC2, RC4, single DES) load too. The password is not
  // kept. Fails when the file holds no certificate.
  bool bLoadPkcs12(std::string_view sData, std::string_view sPassword = "");

  // A PIN for a smart card is the passphrase of the private key. It is kept
  // (wiped at destruction) until the key is first used.
  void SetSmartCardPin(std::string_view sPin);

  // True when a private key belongs to this certificate (it may still be
  // encrypted; bUnlockPrivateKey tells whether the PIN opens it).
  bool bHasPrivateKey() const;
  bool bUnlockPrivateKey();

  // Public key; false when none can be read from the certificate.
  bool bExportPublicKey(CPublicKey& key);
  std::string sDer() const;
  std::string sDerBase64() const;
  std::string sPem() const;
  // The private key as PKCS#8 PEM, encrypted with AES-256 when sPassphrase is
  // not empty. Empty when there is no usable private key.
  std::string sPrivateKeyPem(std::string_view sPassphrase = "");
  // PKCS#12 with certificate and key (AES-256/SHA-256 protection).
  bool bExportPkcs12(std::string& sOut, std::string_view sPassword = "");

  // Validity.
  bool bExpired() const;  // now is after notAfter
  std::time_t tNotBefore() const;
  std::time_t tNotAfter() const;
  // UTF-8 texts; empty when not loaded or not present.
  std::string sIssuerCommonName() const;
  std::string sSubjectCommonName() const;
  std::string sSubject() const;  // one-line RFC 2253 form
  std::string sIssuer() const;
  std::string sSerialDecimal() const;
  std::string sThumbprintSha1() const;  // 40 upper-case hex digits
  // Key usage bits (kKeyUsage...); 0xFFFF when the extension is absent.
  std::uint32_t dwKeyUsage() const;

  // For the back-end.
  const std::shared_ptr<SCertHandle>& pCertHandle() const { return m_pCert; }
  // The usable private key, or null (its last error then says why).
  std::shared_ptr<SKeyHandle> pPrivateKey();
  void SetHandles(std::shared_ptr<SCertHandle> pCert, std::shared_ptr<SKeyHandle> pKey);
  void SetEncryptedKey(std::string sPem);

 private:
  std::shared_ptr<SCertHandle> m_pCert;
  std::shared_ptr<SPrivateKeyState> m_pKeyState;
};

}  // namespace NCrypto
