/*
 * Creates an RSA key pair and a self-signed X.509 v3 certificate for it. The request is checked
 * first, then Fill sets the fields one after another and signs last, because the signature covers
 * everything set before it. On any failure both OpenSSL objects are freed. On success the
 * certificate and key are handed to the handle wrappers, which own them from then on.
 */
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include "crypto/keygen.h"
#include "crypto/openssl_handles.h"

namespace NCrypto {
namespace {
bool AddExtension(X509* pCert, int nid, const std::string& sValue) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Subject and issuer are both the certificate itself, so an extension such as the subject key
  // identifier "hash" can read its public key; this is why X509_set_pubkey runs before any
  // extension in Fill.
  X509V3_set_ctx(&ctx, pCert, pCert, nullptr, nullptr, 0);
  X509_EXTENSION* pExt = X509V3_EXT_conf_nid(nullptr, &ctx, nid, sValue.c_str());
  bool bOk = pExt && X509_add_ext(pCert, pExt, -1);
  // X509_add_ext keeps its own copy, so the extension made here is freed whether or not it was
  // added.
  X509_EXTENSION_free(pExt);
  return bOk;
}

std::string KeyUsageText(std::uint32_t dw) {
  // Key usage is always marked critical; with digital signature and key encipherment set, the text
  // is "critical,digitalSignature,keyEncipherment".
  std::string s = "critical";
  if (dw & kKeyUsageDigitalSignature) s += ",digitalSignature";
  if (dw & kKeyUsageNonRepudiation) s += ",nonRepudiation";
  if (dw & kKeyUsageKeyEncipherment) s += ",keyEncipherment";
  if (dw & kKeyUsageDataEncipherment) s += ",dataEncipherment";
  if (dw & kKeyUsageKeyCertSign) s += ",keyCertSign";
  return s;
}

bool AddName(X509_NAME* pName, const char* pszField, const std::string& s) {
  // An empty field adds nothing and counts as success; the -1 arguments take the length from the
  // terminating zero and append the entry at the end, so the call order C, O, CN is the order of
  // the name's entries.
  return s.empty() ||
         X509_NAME_add_entry_by_txt(pName, pszField, MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(s.c_str()), -1, -1, 0);
}

// Serial: 63 random bits, positive and non-zero as RFC 5280 wants.
bool SetRandomSerial(X509* pCert) {
  BIGNUM* pBn = BN_new();
  // BN_RAND_TOP_ONE sets the highest of the 63 bits, so the serial is never zero and is below
  // 2^63, a positive integer of eight bytes.
  bool bOk = pBn && BN_rand(pBn, 63, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) &&
             BN_to_ASN1_INTEGER(pBn, X509_get_serialNumber(pCert));
  BN_free(pBn);
  return bOk;
}

bool Fill(const SSelfSignedRequest& req, X509* pCert, EVP_PKEY* pKey) {
  X509_NAME* pName = X509_get_subject_name(pCert);
  // Version value 2 means X.509 v3, which extensions need. notBefore is set five minutes (300
  // seconds) in the past, so a peer whose clock runs slightly behind still finds the certificate
  // valid. The issuer is copied from the subject only after all three entries are in it, so the
  // two names match.
  return X509_set_version(pCert, 2) && SetRandomSerial(pCert) &&
         X509_gmtime_adj(X509_getm_notBefore(pCert), -300) &&
         X509_gmtime_adj(X509_getm_notAfter(pCert), 86400L * req.nDays) && X509_set_pubkey(pCert, pKey) &&
         AddName(pName, "C", req.sCountry) && AddName(pName, "O", req.sOrganisation) &&
         AddName(pName, "CN", req.sCommonName) && X509_set_issuer_name(pCert, pName) &&
         AddExtension(pCert, NID_basic_constraints, "critical,CA:FALSE") &&
         AddExtension(pCert, NID_key_usage, KeyUsageText(req.dwKeyUsage)) &&
         AddExtension(pCert, NID_subject_key_identifier, "hash") && X509_sign(pCert, pKey, EVP_sha256()) > 0;
}
}  // namespace

bool bCreateSelfSigned(const SSelfSignedRequest& req, CCertificate& cert, std::string& sError) {
  sError.clear();
  // Clearing the queue first means sDrainOpenSslErrors reports only errors raised by this call.
  ERR_clear_error();
  // A key usage with none of its low eight bits set is refused, as are an empty common name, fewer
  // than 1024 bits and a validity of zero or fewer days.
  if (req.sCommonName.empty() || req.nBits < 1024 || req.nDays <= 0 || (req.dwKeyUsage & 0xFF) == 0) {
    sError = "paramètres de certificat invalides";
    return false;
  }
  EVP_PKEY* pKey = EVP_RSA_gen(static_cast<unsigned>(req.nBits));
  X509* pCert = X509_new();
  if (!pKey || !pCert || !Fill(req, pCert, pKey)) {
    sError = "création du certificat impossible: " + sDrainOpenSslErrors();
    EVP_PKEY_free(pKey);
    X509_free(pCert);
    return false;
  }
  cert.SetHandles(WrapCert(pCert), WrapKey(pKey));
  return true;
}

}  // namespace NCrypto
