/*
 * Builds and reads client certificates with OpenSSL. It makes a self-signed certificate from a
 * fresh RSA key, reads CA chains from PEM or PKCS#12 data, and follows issuer links through a pool
 * of certificates. Both chain walks match issuers with X509_check_issued and stop on a self-signed
 * certificate or a limit, so a loop of cross-signed certificates also ends. Each X509 handed to
 * WrapCert carries a reference of its own, either freshly read or raised with X509_up_ref.
 */
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "crypto/openssl_handles.h"
#include "net/tlsclientcert.h"

namespace NNetDialogue {

namespace {

// 3 × 365 × 24 × 3600 = 94,608,000 seconds, with no leap days, added to notAfter counted from the
// moment of creation.
constexpr long kValidSeconds = 3L * 365 * 24 * 3600;

// Issuer and subject of the context are both pCert because the certificate is self-signed; the
// "hash" key identifier is computed from the public key, so that key must already be set.
// X509_add_ext stores its own copy, which is why pExt is freed on every path.
bool bAddExtension(X509* pCert, int nNid, const char* pszValue) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, pCert, pCert, nullptr, nullptr, 0);
  X509_EXTENSION* pExt = X509V3_EXT_conf_nid(nullptr, &ctx, nNid, pszValue);
  bool bOk = pExt && X509_add_ext(pCert, pExt, -1) == 1;
  X509_EXTENSION_free(pExt);
  return bOk;
}

// The steps run in a fixed order: serial, name, validity, public key, extensions, then the
// signature. The key comes before the subject key identifier, and signing comes last, because any
// later change would not be covered by the signature.
bool bFill(X509* pCert, EVP_PKEY* pKey, const std::string& sCommonName) {
  unsigned char aSerial[8];
  if (RAND_bytes(aSerial, sizeof aSerial) != 1) return false;
  aSerial[0] &= 0x7f;  // positive
  BIGNUM* pBn = BN_bin2bn(aSerial, sizeof aSerial, nullptr);
  // The serial is written into the certificate's own field; a null pBn ends the chain of steps
  // here and BN_free accepts null.
  bool bOk = pBn && BN_to_ASN1_INTEGER(pBn, X509_get_serialNumber(pCert));
  BN_free(pBn);
  X509_NAME* pName = X509_get_subject_name(pCert);
  // Version value 2 is X.509 v3, which extensions require. The issuer is copied from the subject
  // after the CN is added, so both carry the same name.
  bOk = bOk && X509_set_version(pCert, 2) &&
        X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(sCommonName.c_str()), -1, -1, 0) &&
        X509_set_issuer_name(pCert, pName) && X509_gmtime_adj(X509_getm_notBefore(pCert), 0) &&
        X509_gmtime_adj(X509_getm_notAfter(pCert), kValidSeconds) && X509_set_pubkey(pCert, pKey);
  // CA:FALSE plus these key usages make a leaf that X509_check_purpose accepts for SSL client use,
  // so bUsableForClientAuth takes it.
  bOk = bOk && bAddExtension(pCert, NID_basic_constraints, "critical,CA:FALSE") &&
        bAddExtension(pCert, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
        bAddExtension(pCert, NID_ext_key_usage, "clientAuth") &&
        bAddExtension(pCert, NID_subject_key_identifier, "hash");
  return bOk && X509_sign(pCert, pKey, EVP_sha256()) > 0;
}

using TCertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Appends every certificate of the file to the pool; a missing or unreadable file adds nothing.
// The failed read that ends the loop leaves an entry on the error queue, and clearing it keeps
// that entry out of later error reports.
void ReadCertificates(const std::string& sPath, std::vector<TCertPtr>& aPool) {
  BIO* pBio = BIO_new_file(sPath.c_str(), "r");
  while (X509* p = pBio ? PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr) : nullptr)
    aPool.emplace_back(p, &X509_free);
  BIO_free(pBio);
  ERR_clear_error();  // the end of the PEM list
}

}  // namespace

std::vector<std::string> aIssuerChainNames(const NCrypto::CCertificate& cert,
                                           const std::vector<std::string>& aPemFiles) {
  std::vector<std::string> aNames;
  const auto& pHandle = cert.pCertHandle();
  if (!pHandle || !pHandle->pCert) return aNames;
  std::vector<TCertPtr> aPool;
  // pCurrent points into aPool after the first step, so the pool must outlive the loop; it is
  // freed when the function returns.
  for (const std::string& sPath : aPemFiles) ReadCertificates(sPath, aPool);
  const X509* pCurrent = pHandle->pCert;
  // Bounded: a pool with a loop of cross-signed certificates ends here too.
  for (int nDepth = 0; pCurrent && nDepth < 10; ++nDepth) {
    aNames.push_back(NCrypto::sX509NameText(X509_get_issuer_name(pCurrent)));
    if (X509_check_issued(const_cast<X509*>(pCurrent), const_cast<X509*>(pCurrent)) == X509_V_OK) break;
    const X509* pNext = nullptr;
    // The first issuer found wins; the pool is in the order of aPemFiles, then the order inside
    // each file.
    for (const auto& p : aPool) {
      if (X509_check_issued(p.get(), const_cast<X509*>(pCurrent)) == X509_V_OK) {
        pNext = p.get();
        break;
      }
    }
    pCurrent = pNext;
  }
  return aNames;
}

namespace {

// The result carries a certificate only, with no private key; it takes over the caller's reference
// to p.
NCrypto::CCertificate Wrapped(X509* p) {
  NCrypto::CCertificate cert;
  cert.SetHandles(NCrypto::WrapCert(p), nullptr);
  return cert;
}

// Reads DER PKCS#12 and keeps only its CA certificates; the private key and the leaf are freed at
// once.
bool bReadPkcs12Chain(std::string_view sData, const std::string& sPassword,
                      std::vector<NCrypto::CCertificate>& aChain) {
  const auto* p = reinterpret_cast<const unsigned char*>(sData.data());
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(sData.size()));
  if (!p12) return false;
  EVP_PKEY* pKey = nullptr;
  X509* pCert = nullptr;
  STACK_OF(X509)* pCas = nullptr;
  bool bOk = PKCS12_parse(p12, sPassword.c_str(), &pKey, &pCert, &pCas) == 1;
  // The retry happens only when bEnableLegacyAlgorithms returns true. Clearing the queue first
  // leaves only the retry's errors for sDrainOpenSslErrors.
  if (!bOk && NCrypto::bEnableLegacyAlgorithms()) {  // RC2 and the like, as older tools write
    ERR_clear_error();
    bOk = PKCS12_parse(p12, sPassword.c_str(), &pKey, &pCert, &pCas) == 1;
  }
  PKCS12_free(p12);
  EVP_PKEY_free(pKey);
  X509_free(pCert);
  // Each CA gets an extra reference because sk_X509_pop_free drops the one the stack holds. On
  // failure the loop is skipped and the stack, possibly null, is just freed.
  for (int i = 0; bOk && i < sk_X509_num(pCas); ++i) {
    X509* pCa = sk_X509_value(pCas, i);
    X509_up_ref(pCa);
    aChain.push_back(Wrapped(pCa));
  }
  sk_X509_pop_free(pCas, X509_free);
  return bOk;
}

}  // namespace

// Any "-----BEGIN" marks the data as PEM; anything else is read as DER PKCS#12. aChain is cleared
// first so it holds only this data's CAs. The PEM path returns true even when no certificate could
// be read.
bool bReadCertificateChain(std::string_view sData, std::string_view sPassword,
                           std::vector<NCrypto::CCertificate>& aChain, std::string& sError) {
  aChain.clear();
  if (sData.find("-----BEGIN") != std::string_view::npos) {
    BIO* pBio = NCrypto::NewReadBio(sData);
    bool bFirst = true;
    while (X509* p = pBio ? PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr) : nullptr) {
      if (bFirst)
        X509_free(p);  // the client certificate itself
      else
        aChain.push_back(Wrapped(p));
      bFirst = false;
    }
    BIO_free(pBio);
    ERR_clear_error();  // the end of the PEM list
    return true;
  }
  // The copy supplies the terminating null that a string_view lacks, and it is wiped once parsing
  // is done.
  std::string sPass(sPassword);
  bool bOk = bReadPkcs12Chain(sData, sPass, aChain);
  OPENSSL_cleanse(sPass.data(), sPass.size());
  if (!bOk) sError = "fichier PKCS#12 illisible ou mot de passe incorrect: " + NCrypto::sDrainOpenSslErrors();
  return bOk;
}

std::vector<NCrypto::CCertificate> aPathToRoot(const NCrypto::CCertificate& cert,
                                               const std::vector<NCrypto::CCertificate>& aPool) {
  std::vector<NCrypto::CCertificate> aPath;
  const auto& pLeaf = cert.pCertHandle();
  X509* pCurrent = pLeaf ? pLeaf->pCert : nullptr;
  // Bounded by the pool: each certificate is taken once, so a loop of
  // cross-signed certificates ends too.
  std::vector<bool> abTaken(aPool.size(), false);
  while (pCurrent && X509_check_issued(pCurrent, pCurrent) != X509_V_OK) {
    X509* pNext = nullptr;
    for (std::size_t i = 0; i < aPool.size() && !pNext; ++i) {
      const auto& pHandle = aPool[i].pCertHandle();
      if (abTaken[i] || !pHandle || X509_check_issued(pHandle->pCert, pCurrent) != X509_V_OK) continue;
      abTaken[i] = true;
      pNext = pHandle->pCert;
      // A self-signed match still becomes pCurrent, so the while test ends the walk on the next
      // pass.
      if (X509_check_issued(pNext, pNext) != X509_V_OK) aPath.push_back(aPool[i]);
    }
    pCurrent = pNext;
  }
  return aPath;
}

bool bUsableForClientAuth(const NCrypto::CCertificate& cert) {
  const auto& p = cert.pCertHandle();
  // A purpose check with ca set to 0 treats the certificate as a leaf; 1 means its key usage
  // extensions, where present, allow TLS client use.
  return p && p->pCert && X509_check_purpose(p->pCert, X509_PURPOSE_SSL_CLIENT, 0) == 1;
}

bool bCreateClientCertificate(const std::string& sCommonName, NCrypto::CCertificate& cert,
                              std::string& sError) {
  // On any failure both objects are freed and cert is left as it was; on success the handles hold
  // the certificate and the key.
  EVP_PKEY* pKey = EVP_RSA_gen(2048);
  X509* pCert = pKey ? X509_new() : nullptr;
  if (!pCert || !bFill(pCert, pKey, sCommonName)) {
    sError = "création du certificat client impossible: " + NCrypto::sDrainOpenSslErrors();
    X509_free(pCert);
    EVP_PKEY_free(pKey);
    return false;
  }
  cert.SetHandles(NCrypto::WrapCert(pCert), NCrypto::WrapKey(pKey));
  return true;
}

}  // namespace NNetDialogue
