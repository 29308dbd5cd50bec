// PKCS#12 reading and writing, and the private key's PEM export.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>

#include "crypto/certificate.h"
#include "crypto/openssl_handles.h"

namespace NCrypto {
namespace {
struct SParsed {
  EVP_PKEY* pKey = nullptr;
  X509* pCert = nullptr;
  STACK_OF(X509) * pChain = nullptr;
};

bool Parse(std::string_view sData, const std::string& sPassword, SParsed& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(sData.data());
  // d2i_PKCS12 moves p forward past the bytes it parsed.
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(sData.size()));
  if (!p12) return false;
  // PKCS12_parse tries both "no password" and "" when the password is empty.
  bool bOk = PKCS12_parse(p12, sPassword.c_str(), &out.pKey, &out.pCert, &out.pChain) == 1;
  PKCS12_free(p12);
  return bOk;
}

// An "unsupported algorithm" failure means a legacy cipher (RC2-40 is what
// older tools and "openssl pkcs12 -legacy" write).
bool IsUnsupportedAlgorithm() {
  unsigned long e;
  bool b = false;
  // Each queued error is checked and then removed, so the queue is empty afterwards whatever the
  // result.
  while ((e = ERR_peek_error()) != 0) {
    int r = ERR_GET_REASON(e);
    if (r == ERR_R_UNSUPPORTED || r == EVP_R_UNSUPPORTED_ALGORITHM || r == ERR_R_FETCH_FAILED) b = true;
    ERR_get_error();
  }
  return b;
}
}  // namespace

bool CCertificate::bLoadPkcs12(std::string_view sData, std::string_view sPassword) {
  BeginCall();
  // The object is unloaded before parsing, so any failure below leaves no certificate or key
  // behind.
  SetHandles(nullptr, nullptr);
  // The password is copied so that c_str gives a zero-terminated string, and the copy is wiped
  // once both attempts are over.
  std::string sPass(sPassword);
  SParsed parsed;
  bool bOk = Parse(sData, sPass, parsed);
  // One retry only, when the first failure was caused by an unsupported algorithm and the legacy
  // provider could be loaded.
  if (!bOk && IsUnsupportedAlgorithm() && bEnableLegacyAlgorithms()) {
    ERR_clear_error();
    bOk = Parse(sData, sPass, parsed);
  }
  OPENSSL_cleanse(sPass.data(), sPass.size());
  // The CA chain is always discarded; only the leaf certificate and its key are kept.
  sk_X509_pop_free(parsed.pChain, X509_free);
  if (!bOk) return Fail("fichier PKCS#12 illisible ou mot de passe incorrect");
  if (!parsed.pCert) {
    EVP_PKEY_free(parsed.pKey);
    return Fail("le fichier PKCS#12 ne contient aucun certificat");
  }
  // A file holding a certificate without a key leaves pKey null, and WrapKey then gives a null key
  // handle, so only the certificate is loaded.
  SetHandles(WrapCert(parsed.pCert), WrapKey(parsed.pKey));
  return true;
}

bool CCertificate::bExportPkcs12(std::string& sOut, std::string_view sPassword) {
  sOut.clear();
  std::shared_ptr<SKeyHandle> pKey = pPrivateKey();
  // Exporting needs the private key; without one nothing is written and sOut stays empty.
  if (!pKey) return false;
  std::string sPass(sPassword);
  // NID -1 for the certificate bag keeps it unencrypted when the password is
  // empty, as Windows and OpenSSL write password-less files.
  int nidKey = NID_aes_256_cbc, nidCert = sPass.empty() ? -1 : NID_aes_256_cbc;
  PKCS12* p12 = PKCS12_create_ex(sPass.c_str(), nullptr, pKey->pKey, m_pCert->pCert, nullptr, nidKey, nidCert,
                                 PKCS12_DEFAULT_ITER, PKCS12_DEFAULT_ITER, 0, nullptr, nullptr);
  OPENSSL_cleanse(sPass.data(), sPass.size());
  if (!p12) return Fail("création du fichier PKCS#12 impossible");
  unsigned char* p = nullptr;
  int n = i2d_PKCS12(p12, &p);
  PKCS12_free(p12);
  if (n <= 0) return Fail("écriture du fichier PKCS#12 impossible");
  sOut.assign(reinterpret_cast<char*>(p), static_cast<std::size_t>(n));
  // OPENSSL_clear_free wipes the encoded file, key material included, before releasing it.
  OPENSSL_clear_free(p, static_cast<std::size_t>(n));
  return true;
}

std::string CCertificate::sPrivateKeyPem(std::string_view sPassphrase) {
  std::shared_ptr<SKeyHandle> pKey = pPrivateKey();
  if (!pKey) return {};
  BIO* pBio = BIO_new(BIO_s_secmem());
  // A BIO on OpenSSL's secure heap is tried first; the ordinary memory BIO is used when it cannot
  // be made.
  if (!pBio) pBio = BIO_new(BIO_s_mem());
  std::string sPass(sPassphrase), s;
  // An empty passphrase writes an unencrypted PKCS#8 "PRIVATE KEY"; any other passphrase encrypts
  // it with AES-256-CBC.
  const EVP_CIPHER* pCipher = sPass.empty() ? nullptr : EVP_aes_256_cbc();
  if (pBio && PEM_write_bio_PKCS8PrivateKey(pBio, pKey->pKey, pCipher, sPass.empty() ? nullptr : sPass.data(),
                                            static_cast<int>(sPass.size()), nullptr, nullptr))
    s = sBioContents(pBio);
  else
    Fail("export de la clé privée impossible");
  OPENSSL_cleanse(sPass.data(), sPass.size());
  BIO_free(pBio);
  return s;
}

}  // namespace NCrypto
