/*
 * Keeps the toolkit objects' error text in step with OpenSSL's error queue, which is per thread.
 * BeginCall empties the queue so that Fail reports only what the current operation queued, and
 * every reader of the queue drains it through sDrainOpenSslErrors. The remaining helpers wrap
 * OpenSSL handles and memory BIOs, build the trust store, and load the legacy provider once per
 * process.
 */
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/provider.h>
#include <openssl/x509_vfy.h>

#include <cstdlib>
#include <mutex>

#include "crypto/certstore.h"
#include "crypto/cryptoobject.h"
#include "crypto/openssl_handles.h"

namespace NCrypto {

void CCryptoObject::BeginCall() {
  m_sLastError.clear();
  ERR_clear_error();
}

bool CCryptoObject::Fail(const std::string& sWhat) {
  m_sLastError = sWhat;
  // The library's text is added in parentheses only when the queue held something, so a purely
  // local failure reads as sWhat alone.
  std::string sLib = sDrainOpenSslErrors();
  if (!sLib.empty()) m_sLastError += " (" + sLib + ")";
  return false;
}

// Pops every queued error, oldest first, and joins their texts with "; ", so the queue is empty
// afterwards; ERR_error_string_n cuts each text to fit the 256-byte buffer.
std::string sDrainOpenSslErrors() {
  std::string s;
  unsigned long e;
  while ((e = ERR_get_error()) != 0) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!s.empty()) s += "; ";
    s += buf;
  }
  return s;
}

// A null pointer gives a null shared_ptr rather than a handle that owns nothing.
std::shared_ptr<SKeyHandle> WrapKey(EVP_PKEY* p) { return p ? std::make_shared<SKeyHandle>(p) : nullptr; }
std::shared_ptr<SCertHandle> WrapCert(X509* p) { return p ? std::make_shared<SCertHandle>(p) : nullptr; }

// The BIO reads the caller's bytes in place, so s must outlive it; the size is narrowed to int.
BIO* NewReadBio(std::string_view s) { return BIO_new_mem_buf(s.data(), static_cast<int>(s.size())); }

std::string sBioContents(BIO* p) {
  char* pData = nullptr;
  long n = BIO_get_mem_data(p, &pData);
  // An empty or failed BIO gives an empty string rather than an error.
  return n > 0 ? std::string(pData, static_cast<std::size_t>(n)) : std::string();
}

std::string sX509NameText(const X509_NAME* pName) {
  BIO* pBio = BIO_new(BIO_s_mem());
  std::string s;
  // RFC 2253 order, with escaping of bytes above 0x7f switched off so that UTF-8 names stay
  // readable; on any failure the result is empty, and BIO_free accepts null.
  if (pBio && pName && X509_NAME_print_ex(pBio, pName, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
    s = sBioContents(pBio);
  }
  BIO_free(pBio);
  return s;
}

// The system's default CA locations, plus the extra CA file when one is set; on failure sError
// holds the reason, the store is freed and null is returned, otherwise the caller owns the store.
X509_STORE* NewTrustStore(std::string& sError) {
  X509_STORE* pStore = X509_STORE_new();
  if (!pStore || !X509_STORE_set_default_paths(pStore)) {
    sError = "magasin des autorités de confiance indisponible: " + sDrainOpenSslErrors();
    X509_STORE_free(pStore);
    return nullptr;
  }
  std::string sExtra = CCertStore::sExtraCaFile();
  if (!sExtra.empty() && !X509_STORE_load_file(pStore, sExtra.c_str())) {
    sError = "fichier d'autorités " + sExtra + " illisible: " + sDrainOpenSslErrors();
    X509_STORE_free(pStore);
    return nullptr;
  }
  return pStore;
}

namespace {
OSSL_PROVIDER* g_pDefault = nullptr;
OSSL_PROVIDER* g_pLegacy = nullptr;

void UnloadProviders() {
  if (g_pLegacy) OSSL_PROVIDER_unload(g_pLegacy);
  if (g_pDefault) OSSL_PROVIDER_unload(g_pDefault);
  g_pLegacy = g_pDefault = nullptr;
}
}  // namespace

bool bEnableLegacyAlgorithms() {
  static std::once_flag once;
  // Only the first call tries to load; later calls report that one attempt.
  std::call_once(once, [] {
    // Loading one provider explicitly stops the implicit default one, so
    // both are loaded; unloading them before exit lets the legacy module
    // free what it allocated.
    g_pDefault = OSSL_PROVIDER_load(nullptr, "default");
    g_pLegacy = OSSL_PROVIDER_load(nullptr, "legacy");
    std::atexit(&UnloadProviders);
  });
  return g_pDefault && g_pLegacy;
}

}  // namespace NCrypto
