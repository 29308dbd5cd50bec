#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

#include "crypto/openssl_handles.h"
#include "net/tlsclientcert.h"

namespace NNetDialogue {

namespace {

constexpr long kValidSeconds = 3L * 365 * 24 * 3600;

bool bAddExtension(X509* pCert, int nNid, const char* pszValue) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, pCert, pCert, nullptr, nullptr, 0);
  X509_EXTENSION* pExt = X509V3_EXT_conf_nid(nullptr, &ctx, nNid, pszValue);
  bool bOk = pExt && X509_add_ext(pCert, pExt, -1) == 1;
  X509_EXTENSION_free(pExt);
  return bOk;
}

bool bFill(X509* pCert, EVP_PKEY* pKey, const std::string& sCommonName) {
  unsigned char aSerial[8];
  if (RAND_bytes(aSerial, sizeof aSerial) != 1) return false;
  aSerial[0] &= 0x7f;  // positive
  BIGNUM* pBn = BN_bin2bn(aSerial, sizeof aSerial, nullptr);
  bool bOk = pBn && BN_to_ASN1_INTEGER(pBn, X509_get_serialNumber(pCert));
  BN_free(pBn);
  X509_NAME* pName = X509_get_subject_name(pCert);
  bOk = bOk && X509_set_version(pCert, 2) &&
        X509_NAME_add_entry_by_txt(pName, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(sCommonName.c_str()), -1, -1, 0) &&
        X509_set_issuer_name(pCert, pName) && X509_gmtime_adj(X509_getm_notBefore(pCert), 0) &&
        X509_gmtime_adj(X509_getm_notAfter(pCert), kValidSeconds) && X509_set_pubkey(pCert, pKey);
  bOk = bOk && bAddExtension(pCert, NID_basic_constraints, "critical,CA:FALSE") &&
        bAddExtension(pCert, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
        bAddExtension(pCert, NID_ext_key_usage, "clientAuth") &&
        bAddExtension(pCert, NID_subject_key_identifier, "hash");
  return bOk && X509_sign(pCert, pKey, EVP_sha256()) > 0;
}

// As the TLS channel writes the names of the server's list of CAs.
std::string sNameText(const X509_NAME* pName) {
  BIO* pBio = BIO_new(BIO_s_mem());
  std::string s;
  if (pBio && X509_NAME_print_ex(pBio, pName, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
    s = NCrypto::sBioContents(pBio);
  }
  BIO_free(pBio);
  return s;
}

using TCertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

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
  for (const std::string& sPath : aPemFiles) ReadCertificates(sPath, aPool);
  const X509* pCurrent = pHandle->pCert;
  // Bounded: a pool with a loop of cross-signed certificates ends here too.
  for (int nDepth = 0; pCurrent && nDepth < 10; ++nDepth) {
    aNames.push_back(sNameText(X509_get_issuer_name(pCurrent)));
    if (X509_check_issued(const_cast<X509*>(pCurrent), const_cast<X509*>(pCurrent)) == X509_V_OK) break;
    const X509* pNext = nullptr;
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

bool bUsableForClientAuth(const NCrypto::CCertificate& cert) {
  const auto& p = cert.pCertHandle();
  return p && p->pCert && X509_check_purpose(p->pCert, X509_PURPOSE_SSL_CLIENT, 0) == 1;
}

bool bCreateClientCertificate(const std::string& sCommonName, NCrypto::CCertificate& cert,
                              std::string& sError) {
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
