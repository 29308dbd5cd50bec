#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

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

}  // namespace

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
