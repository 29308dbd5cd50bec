/*
 * Implements CCertificate over OpenSSL handles. Certificate bytes are parsed into an X509 kept in
 * a shared SCertHandle, and the text, date and encoding accessors read from it, each returning an
 * empty value or 0 when nothing is loaded. The private key lives in a shared SPrivateKeyState that
 * holds either a ready key handle or an encrypted PEM together with the PIN; pPrivateKey decrypts
 * the PEM on first use and checks the key against the certificate. Copies share both the
 * certificate and this state, while SetHandles and every load replace the state, so a PIN must be
 * set after loading.
 */
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include "crypto/base64.h"
#include "crypto/certificate.h"
#include "crypto/certstore.h"
#include "crypto/digest.h"
#include "crypto/openssl_handles.h"

namespace NCrypto {

// The private key, or its encrypted PEM waiting for the PIN.
struct SPrivateKeyState {
  // Wipes the PIN and the still-encrypted key when the last copy sharing the state lets go of it.
  ~SPrivateKeyState() {
    OPENSSL_cleanse(sPin.data(), sPin.size());
    OPENSSL_cleanse(sEncryptedPem.data(), sEncryptedPem.size());
  }
  // Set once the key is usable; null while only sEncryptedPem is held, or when there is no key.
  std::shared_ptr<SKeyHandle> pKey;
  std::string sEncryptedPem;
  std::string sPin;
};

namespace {
// d2i_X509 advances p past what it parsed. Any bytes left over make the input count as not DER, so
// bLoadFromBytes goes on to try base64.
X509* CertFromDer(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  X509* pCert = d2i_X509(nullptr, &p, static_cast<long>(s.size()));
  if (pCert && p != reinterpret_cast<const unsigned char*>(s.data() + s.size())) {
    X509_free(pCert);  // trailing bytes: not a DER certificate
    return nullptr;
  }
  return pCert;
}

X509* CertFromPem(std::string_view s) {
  BIO* pBio = NewReadBio(s);
  X509* pCert = PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr);
  BIO_free(pBio);
  return pCert;
}

std::string NameEntry(const X509_NAME* pName, int nid) {
  // Takes the first entry with that NID. A missing name or entry gives an empty string.
  int i = pName ? X509_NAME_get_index_by_NID(pName, nid, -1) : -1;
  if (i < 0) return {};
  unsigned char* pUtf8 = nullptr;
  // ASN1_STRING_to_UTF8 allocates the UTF-8 copy and returns its length, or a negative value on
  // failure, in which case the string stays empty.
  int n = ASN1_STRING_to_UTF8(&pUtf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(pName, i)));
  std::string s =
      n > 0 ? std::string(reinterpret_cast<char*>(pUtf8), static_cast<std::size_t>(n)) : std::string();
  OPENSSL_free(pUtf8);
  return s;
}

std::time_t AsnTime(const ASN1_TIME* t) {
  struct tm tm {};
  // timegm reads the broken-down time as UTC. An absent or unreadable time gives 0.
  if (!t || !ASN1_TIME_to_tm(t, &tm)) return 0;
  return timegm(&tm);
}

// Decrypts an encrypted PEM private key; the passphrase is the PIN.
EVP_PKEY* KeyFromPem(std::string_view sPem, const std::string& sPin) {
  BIO* pBio = NewReadBio(sPem);
  // With no callback, OpenSSL takes the last argument as the passphrase. A PIN that was never set
  // is passed as an empty passphrase.
  EVP_PKEY* pKey = PEM_read_bio_PrivateKey(pBio, nullptr, nullptr, const_cast<char*>(sPin.c_str()));
  BIO_free(pBio);
  return pKey;
}
}  // namespace

// The state always exists, so SetSmartCardPin and bHasPrivateKey can dereference it without a
// check.
CCertificate::CCertificate() : m_pKeyState(std::make_shared<SPrivateKeyState>()) {}
CCertificate::~CCertificate() = default;
// Defaulted copies share m_pCert and m_pKeyState, so unlocking the key or setting the PIN through
// one copy is seen by all of them.
CCertificate::CCertificate(const CCertificate&) = default;
CCertificate& CCertificate::operator=(const CCertificate&) = default;

void CCertificate::SetHandles(std::shared_ptr<SCertHandle> pCert, std::shared_ptr<SKeyHandle> pKey) {
  m_pCert = std::move(pCert);
  // A fresh state detaches this object from its copies and drops any PIN and encrypted key held so
  // far.
  m_pKeyState = std::make_shared<SPrivateKeyState>();
  m_pKeyState->pKey = std::move(pKey);
}

void CCertificate::SetEncryptedKey(std::string sPem) { m_pKeyState->sEncryptedPem = std::move(sPem); }

bool CCertificate::bLoadByThumbprint(std::string_view sThumbprint, std::string_view sEncoding) {
  BeginCall();
  // Only the exact spellings "hex" and "HEX" are accepted; the thumbprint's own digits may be in
  // either case.
  if (sEncoding != "hex" && sEncoding != "HEX")
    return Fail("codage d'empreinte non pris en charge: " + std::string(sEncoding));
  CCertStore store;
  // The store assigns the found certificate to *this, which replaces its handles and key state.
  if (!store.bFindByThumbprint(sThumbprint, *this)) return Fail(store.sLastError());
  return true;
}

bool CCertificate::bLoadFromBytes(std::string_view sData) {
  BeginCall();
  // Clears the certificate and key first, so a failed load leaves nothing loaded.
  SetHandles(nullptr, nullptr);
  // Text containing "-----BEGIN" goes to the PEM reader; anything else is tried as DER. Either
  // failure leads to the base64 attempt, which a PEM text cannot pass because '-' is outside the
  // alphabet.
  X509* pCert = sData.find("-----BEGIN") != std::string_view::npos ? CertFromPem(sData) : CertFromDer(sData);
  if (!pCert) {
    std::string sDer;
    if (bBase64Decode(sData, sDer) && !sDer.empty()) pCert = CertFromDer(sDer);
  }
  if (!pCert) return Fail("certificat illisible (ni DER, ni PEM, ni base64)");
  m_pCert = WrapCert(pCert);
  return true;
}

bool CCertificate::bLoadFromBase64(std::string_view sBase64) {
  BeginCall();
  SetHandles(nullptr, nullptr);
  std::string sDer;
  if (!bBase64Decode(sBase64, sDer) || sDer.empty()) return Fail("certificat: base64 invalide");
  m_pCert = WrapCert(CertFromDer(sDer));
  return m_pCert ? true : Fail("certificat DER illisible");
}

void CCertificate::SetSmartCardPin(std::string_view sPin) {
  // The previous PIN is wiped before it is replaced.
  OPENSSL_cleanse(m_pKeyState->sPin.data(), m_pKeyState->sPin.size());
  m_pKeyState->sPin.assign(sPin);
}

bool CCertificate::bHasPrivateKey() const {
  // Counts an encrypted key as present even if no PIN opens it.
  return m_pCert && (m_pKeyState->pKey || !m_pKeyState->sEncryptedPem.empty());
}

bool CCertificate::bUnlockPrivateKey() { return pPrivateKey() != nullptr; }

std::shared_ptr<SKeyHandle> CCertificate::pPrivateKey() {
  BeginCall();
  SPrivateKeyState& st = *m_pKeyState;
  if (!m_pCert) return Fail("aucun certificat chargé"), nullptr;
  // Decrypts only until the first success. On success the encrypted PEM is wiped and cleared, so
  // later calls reuse pKey. On failure it stays, so a later call after SetSmartCardPin can try
  // again.
  if (!st.pKey && !st.sEncryptedPem.empty()) {
    st.pKey = WrapKey(KeyFromPem(st.sEncryptedPem, st.sPin));
    if (!st.pKey) return Fail("clé privée protégée: code PIN absent ou incorrect"), nullptr;
    OPENSSL_cleanse(st.sEncryptedPem.data(), st.sEncryptedPem.size());
    st.sEncryptedPem.clear();
  }
  if (!st.pKey) return Fail("le certificat n'a pas de clé privée"), nullptr;
  // Every call checks that the key matches the certificate's public key, including keys set
  // through SetHandles.
  if (X509_check_private_key(m_pCert->pCert, st.pKey->pKey) != 1)
    return Fail("la clé privée ne correspond pas au certificat"), nullptr;
  return st.pKey;
}

bool CCertificate::bExportPublicKey(CPublicKey& key) {
  BeginCall();
  // Emptied first, so a failure leaves no key in the output.
  key.SetHandle(nullptr);
  if (!m_pCert) return Fail("aucun certificat chargé");
  EVP_PKEY* pKey = X509_get_pubkey(m_pCert->pCert);  // a new reference
  if (!pKey) return Fail("clé publique du certificat illisible");
  // Only RSA keys are handed on. The reference from X509_get_pubkey is freed on this path and
  // otherwise passed to WrapKey.
  if (EVP_PKEY_get_base_id(pKey) != EVP_PKEY_RSA) {
    EVP_PKEY_free(pKey);
    return Fail("la clé publique du certificat n'est pas une clé RSA");
  }
  key.SetHandle(WrapKey(pKey));
  return true;
}

std::string CCertificate::sDer() const {
  if (!m_pCert) return {};
  unsigned char* p = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself; it is freed below after copying.
  int n = i2d_X509(m_pCert->pCert, &p);
  std::string s =
      n > 0 ? std::string(reinterpret_cast<char*>(p), static_cast<std::size_t>(n)) : std::string();
  OPENSSL_free(p);
  return s;
}

std::string CCertificate::sDerBase64() const {
  std::string s = sDer();
  return s.empty() ? s : sBase64Encode(s);
}

std::string CCertificate::sPem() const {
  if (!m_pCert) return {};
  BIO* pBio = BIO_new(BIO_s_mem());
  std::string s;
  if (pBio && PEM_write_bio_X509(pBio, m_pCert->pCert)) s = sBioContents(pBio);
  BIO_free(pBio);
  return s;
}

bool CCertificate::bExpired() const {
  // A certificate that is not loaded counts as not expired.
  return m_pCert && X509_cmp_current_time(X509_get0_notAfter(m_pCert->pCert)) < 0;
}
std::time_t CCertificate::tNotBefore() const {
  return m_pCert ? AsnTime(X509_get0_notBefore(m_pCert->pCert)) : 0;
}
std::time_t CCertificate::tNotAfter() const {
  return m_pCert ? AsnTime(X509_get0_notAfter(m_pCert->pCert)) : 0;
}

std::string CCertificate::sIssuerCommonName() const {
  return m_pCert ? NameEntry(X509_get_issuer_name(m_pCert->pCert), NID_commonName) : "";
}
std::string CCertificate::sSubjectCommonName() const {
  return m_pCert ? NameEntry(X509_get_subject_name(m_pCert->pCert), NID_commonName) : "";
}
std::string CCertificate::sSubject() const {
  return m_pCert ? sX509NameText(X509_get_subject_name(m_pCert->pCert)) : "";
}
std::string CCertificate::sIssuer() const {
  return m_pCert ? sX509NameText(X509_get_issuer_name(m_pCert->pCert)) : "";
}

std::string CCertificate::sSerialDecimal() const {
  if (!m_pCert) return {};
  // Gives the serial number in decimal, at any length, by way of a BIGNUM; the result is empty
  // when a conversion fails.
  BIGNUM* pBn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(m_pCert->pCert), nullptr);
  char* psz = pBn ? BN_bn2dec(pBn) : nullptr;
  std::string s = psz ? psz : "";
  OPENSSL_free(psz);
  BN_free(pBn);
  return s;
}

std::string CCertificate::sThumbprintSha1() const {
  std::string s = sDer();
  // SHA-1 of the DER in upper-case hex, the same form the store uses for file names and compares
  // against.
  return s.empty() ? s : sHexEncode(sSha1(s));
}

std::uint32_t CCertificate::dwKeyUsage() const {
  if (!m_pCert) return 0;
  std::uint32_t dw = X509_get_key_usage(m_pCert->pCert);  // UINT32_MAX when absent
  // 0xFFFF sets every defined usage bit, so a certificate without the extension passes any usage
  // mask in CCertStore::bFindByIssuerAndUsage. A certificate that is not loaded gives 0.
  return dw == UINT32_MAX ? 0xFFFF : dw;
}

}  // namespace NCrypto
