// Private to the crypto back-end and the TLS channel's OpenSSL back-end:
// the OpenSSL objects behind the toolkit's handles. Nothing above those two
// back-ends includes this header.
#pragma once
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

#include "crypto/certificate.h"
#include "crypto/publickey.h"

namespace NCrypto {

struct SKeyHandle {
  explicit SKeyHandle(EVP_PKEY* p) : pKey(p) {}
  ~SKeyHandle() { EVP_PKEY_free(pKey); }
  SKeyHandle(const SKeyHandle&) = delete;
  SKeyHandle& operator=(const SKeyHandle&) = delete;
  EVP_PKEY* pKey;
};

struct SCertHandle {
  explicit SCertHandle(X509* p) : pCert(p) {}
  ~SCertHandle() { X509_free(pCert); }
  SCertHandle(const SCertHandle&) = delete;
  SCertHandle& operator=(const SCertHandle&) = delete;
  X509* pCert;
};

// Takes ownership (null in, null out).
std::shared_ptr<SKeyHandle> WrapKey(EVP_PKEY* p);
std::shared_ptr<SCertHandle> WrapCert(X509* p);

// OpenSSL's error queue as one text ("" when empty); the queue is emptied.
std::string sDrainOpenSslErrors();

// A memory BIO over the bytes (read only); free with BIO_free.
BIO* NewReadBio(std::string_view s);
// The bytes written into a memory BIO.
std::string sBioContents(BIO* p);
// A name as RFC 2253 text, UTF-8 kept as it is ("" for none or on failure): how
// certificate subjects and the server's list of CAs are shown and matched.
std::string sX509NameText(const X509_NAME* pName);

// The system's trust roots plus the extra CA file; null on failure (sError).
X509_STORE* NewTrustStore(std::string& sError);

// Makes PKCS#12 files protected with legacy algorithms readable: loads the
// legacy provider (beside the default one) once per process. False when the
// provider is not available.
bool bEnableLegacyAlgorithms();

}  // namespace NCrypto
