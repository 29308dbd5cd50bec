/*
 * Does the RSA work of CRsa with PKCS#1 v1.5 padding. The object holds two shared key handles: the
 * public one for encryption and verification, the private one for decryption and signing. Each
 * loading method resets the handles, so a failed load leaves no key from an earlier one. Signing
 * data hashes it with SHA-256 first and then signs that digest through the same path as a digest
 * supplied by the caller. Every public method begins with BeginCall, directly or through the
 * method it delegates to, and reports failure through Fail.
 */
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "crypto/base64.h"
#include "crypto/digest.h"
#include "crypto/openssl_handles.h"
#include "crypto/rsa.h"

namespace NCrypto {
namespace {
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
constexpr std::size_t kSha256Bytes = 32;

// Runs one PKCS#1 v1.5 encryption or decryption.
bool Crypt(EVP_PKEY* pKey, bool bEncrypt, std::string_view sIn, std::string& sOut) {
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, pKey, nullptr), &EVP_PKEY_CTX_free);
  if (!ctx || (bEncrypt ? EVP_PKEY_encrypt_init(ctx.get()) : EVP_PKEY_decrypt_init(ctx.get())) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
    return false;
  auto fn = bEncrypt ? &EVP_PKEY_encrypt : &EVP_PKEY_decrypt;
  const auto* pIn = reinterpret_cast<const unsigned char*>(sIn.data());
  std::size_t n = 0;
  // The first call only asks for the output size, which is the modulus length: 256 bytes for a
  // 2048-bit key.
  if (fn(ctx.get(), nullptr, &n, pIn, sIn.size()) <= 0) return false;
  sOut.resize(n);
  if (fn(ctx.get(), reinterpret_cast<unsigned char*>(sOut.data()), &n, pIn, sIn.size()) <= 0) {
    sOut.clear();
    return false;
  }
  // Decryption returns less than the modulus length, for example 16 bytes for a transaction key,
  // so the string is shrunk to the real size.
  sOut.resize(n);
  return true;
}
}  // namespace

bool CRsa::bUseCertificate(CCertificate& cert, bool bWithPrivateKey) {
  BeginCall();
  m_pPublic.reset();
  // Both keys are dropped first, so a failure leaves neither set.
  m_pPrivate.reset();
  CPublicKey key;
  if (!cert.bExportPublicKey(key)) return Fail(cert.sLastError());
  if (bWithPrivateKey) {
    m_pPrivate = cert.pPrivateKey();
    if (!m_pPrivate) return Fail(cert.sLastError());
  }
  // The public key is stored only after the private key, when one is wanted, has been obtained.
  m_pPublic = key.pHandle();
  return true;
}

bool CRsa::bImportPublicKey(const CPublicKey& key) {
  BeginCall();
  // Importing a public key drops any private key, so the two never come from different sources.
  m_pPrivate.reset();
  m_pPublic = key.pHandle();
  return m_pPublic ? true : Fail("clé publique vide");
}

bool CRsa::bImportXmlPublicKey(std::string_view sXml) {
  CPublicKey key;
  if (!key.bLoadXml(sXml)) {
    BeginCall();
    m_pPublic.reset();
    m_pPrivate.reset();
    return Fail(key.sLastError());
  }
  return bImportPublicKey(key);
}

bool CRsa::bExportPublicKey(CPublicKey& key) {
  BeginCall();
  // The handle is shared, not copied, and a null one empties key.
  key.SetHandle(m_pPublic);
  return m_pPublic ? true : Fail("aucune clé RSA");
}

bool CRsa::bEncrypt(std::string_view sPlain, std::string& sCipher) {
  BeginCall();
  sCipher.clear();
  if (!m_pPublic) return Fail("aucune clé publique RSA");
  // PKCS#1 v1.5 takes at most the modulus length minus 11 bytes, so the size is included in the
  // message.
  if (!Crypt(m_pPublic->pKey, true, sPlain, sCipher))
    return Fail("chiffrement RSA impossible (" + std::to_string(sPlain.size()) + " octets)");
  return true;
}

bool CRsa::bDecrypt(std::string_view sCipher, std::string& sPlain) {
  BeginCall();
  sPlain.clear();
  if (!m_pPrivate) return Fail("aucune clé privée RSA");
  if (!Crypt(m_pPrivate->pKey, false, sCipher, sPlain))
    return Fail("déchiffrement RSA impossible (mauvaise clé ou données altérées)");
  return true;
}

// PKCS#1 v1.5 signs the digest: hashing first gives the very bytes a one-call
// digest-and-sign would.
bool CRsa::bSignSha256(std::string_view sData, std::string& sSignature) {
  return bSignSha256Digest(sSha256(sData), sSignature);
}

bool CRsa::bSignSha256Base64(std::string_view sData, std::string& sBase64) {
  std::string s;
  sBase64.clear();
  if (!bSignSha256(sData, s)) return false;
  sBase64 = sBase64Encode(s);
  return true;
}

bool CRsa::bSignSha256Digest(std::string_view sDigest, std::string& sSignature) {
  BeginCall();
  sSignature.clear();
  if (!m_pPrivate) return Fail("aucune clé privée RSA");
  // Only a 32-byte digest is accepted, so passing data that has not been hashed fails here.
  if (sDigest.size() != kSha256Bytes)
    return Fail("empreinte SHA-256 de " + std::to_string(sDigest.size()) + " octets (32 attendus)");
  PkeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, m_pPrivate->pKey, nullptr), &EVP_PKEY_CTX_free);
  const auto* pDigest = reinterpret_cast<const unsigned char*>(sDigest.data());
  std::size_t n = 0;
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) <= 0 ||
      EVP_PKEY_sign(ctx.get(), nullptr, &n, pDigest, sDigest.size()) <= 0)
    return Fail("signature RSA impossible");
  sSignature.resize(n);
  if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char*>(sSignature.data()), &n, pDigest,
                    sDigest.size()) <= 0) {
    sSignature.clear();
    return Fail("signature RSA impossible");
  }
  sSignature.resize(n);
  return true;
}

bool CRsa::bSignSha256DigestBase64(std::string_view sDigest, std::string& sBase64) {
  std::string s;
  sBase64.clear();
  if (!bSignSha256Digest(sDigest, s)) return false;
  sBase64 = sBase64Encode(s);
  return true;
}

bool CRsa::bVerifySha256(std::string_view sData, std::string_view sSignature) {
  BeginCall();
  if (!m_pPublic) return Fail("aucune clé publique RSA");
  MdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_PKEY_CTX* pPctx = nullptr;
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), &pPctx, EVP_sha256(), nullptr, m_pPublic->pKey) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(pPctx, RSA_PKCS1_PADDING) <= 0)
    return Fail("vérification RSA impossible");
  int rc =
      EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sSignature.data()),
                       sSignature.size(), reinterpret_cast<const unsigned char*>(sData.data()), sData.size());
  // rc is 1 only for a matching signature; 0 for a mismatch and negative values for errors both
  // end as failure.
  return rc == 1 ? true : Fail("signature RSA invalide");
}

}  // namespace NCrypto
