// The client object: reference count, protocol version, identifiers and the
// setters of keys and certificates.
#include "ebics/ebicsclient.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "foundation/codepage.h"
#include "foundation/textutil.h"

namespace NEbics {
namespace {

std::string sText(const char* psz) { return psz ? psz : ""; }

// Moves the host's value into the client (the host's variant is left empty).
void MoveValue(CHostVariant* pFrom, CHostVariant& to) {
  if (!pFrom) {
    to.Clear();
    return;
  }
  // Moving rather than copying leaves the host's variant empty and passes ownership of any held
  // object to the client.
  to = std::move(*pFrom);
  // A psz form points into the host's memory: keep our own copy of the text.
  if (to.nTag() == HV_PSZ || to.nTag() == HV_STRINGOBJ) to.SetText(to.pszText());
  pFrom->Clear();
}

// Overwrites a secret before its memory is released.
void Wipe(std::string& s) {
  // Writes through a volatile pointer so that the compiler cannot drop the stores as dead before
  // the string is cleared.
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

constexpr std::array<const char*, 10> kOrderTypesBeforeH005 = {"HEV", "INI", "HIA", "HPB", "HPD",
                                                               "HAA", "HAC", "HTD", "HKD", "FDL"};
constexpr std::array<const char*, 10> kOrderTypesH005 = {"HEV", "INI", "HIA", "HPB", "HPD",
                                                         "HAA", "HAC", "HTD", "HKD", "BTD"};

// The version text compared with sRef over at most four characters.
int nCompareVersion(const std::string& s, const char* pszRef) { return std::strncmp(s.c_str(), pszRef, 4); }

}  // namespace

bool SKeyPair::bPublicKey(NCrypto::CPublicKey& key) const {
  if (pCertificate) return pCertificate->bExportPublicKey(key);
  if (pPublicKey && pPublicKey->bIsLoaded()) {
    key = *pPublicKey;
    return true;
  }
  return false;
}

CEBICS::CEBICS(IHostObject* pHost) : m_pHost(pHost) {
  // Holds a reference to the host for the client's whole life; the destructor releases it.
  if (m_pHost) m_pHost->nAddRef();
}

CEBICS::~CEBICS() {
  Wipe(m_sSignaturePin);
  if (m_pHost) m_pHost->nRelease();
}

std::uint32_t CEBICS::nAddRef() { return ++m_nRef; }

std::uint32_t CEBICS::nRelease() {
  // Tests the value returned by the decrement, not a fresh read of m_nRef, so only one release
  // sees 0 and deletes; the object must not be touched afterwards.
  std::uint32_t n = --m_nRef;
  if (n == 0) delete this;
  return n;
}

void CEBICS::SetProtocolVersion(std::uint32_t n) {
  char buf[16];
  // Pads to three digits: 5 gives "H005" with S002, and 3 gives "H003" with S001.
  std::snprintf(buf, sizeof buf, "H%03u", n);
  m_sVersion = buf;
  m_sSignatureVersion = n < 5 ? "S001" : "S002";
}

bool CEBICS::bVersionAtLeastH005() const {
  int n = nCompareVersion(m_sVersion, "H005");
  // Compares only the first four characters, so any version text beginning with "H005" or sorting
  // above it counts.
  return n > 0 || (n == 0 && m_sVersion.size() >= 4);
}

bool CEBICS::bVersionAtMostH003() const {
  int n = nCompareVersion(m_sVersion, "H003");
  // An equal prefix counts only for exactly four characters: "H003" does, a longer text that
  // starts with it does not.
  return n < 0 || (n == 0 && m_sVersion.size() < 5);
}

std::string CEBICS::sNamespace() const {
  // H003 lives in the EBICS web namespace; H004 and later in the URN form.
  if (m_sVersion == "H003") return "http://www.ebics.org/H003";
  // For example "H004" gives "urn:org:ebics:H004".
  return "urn:org:ebics:" + m_sVersion;
}

std::string CEBICS::sSignatureNamespace() const { return "http://www.ebics.org/" + m_sSignatureVersion; }

void CEBICS::SetURL(const char* pszUrl) { m_wsUrl = NText::AnsiToWide(sText(pszUrl)); }

void CEBICS::SetIdentifiers(const char* pszHostId, const char* pszPartnerId, const char* pszUserId) {
  m_sHostId = sText(pszHostId);
  m_sPartnerId = sText(pszPartnerId);
  m_sUserId = sText(pszUserId);
}

void CEBICS::SetSecurityMedium(const char* psz) { m_sSecurityMedium = sText(psz); }
void CEBICS::SetSignatureThumbprint(const char* psz) { m_sSignatureThumbprint = sText(psz); }
void CEBICS::SetSignatureCertificate(CHostVariant* pValue) { MoveValue(pValue, m_vSignatureCert); }
void CEBICS::SetAuthenticationCertificate(CHostVariant* pValue) { MoveValue(pValue, m_vAuthCert); }
void CEBICS::SetAuthenticationThumbprint(const char* psz) { m_sAuthThumbprint = sText(psz); }
void CEBICS::SetEncryptionCertificate(CHostVariant* pValue) { MoveValue(pValue, m_vEncCert); }
void CEBICS::SetEncryptionThumbprint(const char* psz) { m_sEncThumbprint = sText(psz); }
void CEBICS::SetBankAuthenticationKey(CHostVariant* pValue) { MoveValue(pValue, m_vBankAuthKey); }
void CEBICS::SetBankEncryptionKey(CHostVariant* pValue) { MoveValue(pValue, m_vBankEncKey); }
void CEBICS::GetBankAuthenticationKey(CHostVariant* pOut) {
  if (pOut) *pOut = m_vBankAuthKey;
}
void CEBICS::GetBankEncryptionKey(CHostVariant* pOut) {
  if (pOut) *pOut = m_vBankEncKey;
}

void CEBICS::SetSignaturePin(const char* pszPin) {
  Wipe(m_sSignaturePin);
  m_sSignaturePin = sText(pszPin);
  // A certificate that is already loaded receives the new PIN at once.
  if (m_signatureCert.pCertificate) m_signatureCert.pCertificate->SetSmartCardPin(m_sSignaturePin);
}

std::string CEBICS::sGetKeyVersion(std::uint32_t nSelector) {
  static constexpr std::array<const char*, 5> kVersions = {"A005", "X002", "E002", "X002", "E002"};
  // Selectors 1 and 3 both give X002, and 2 and 4 both give E002; any selector from 5 up gives an
  // empty string.
  return nSelector < kVersions.size() ? kVersions[nSelector] : "";
}

bool CEBICS::bIsOrderTypeSupported(const char* pszOrderType) {
  const auto& table = bVersionAtLeastH005() ? kOrderTypesH005 : kOrderTypesBeforeH005;
  for (const char* psz : table)
    if (NText::EqualsNoCase(sText(pszOrderType), psz)) return true;
  return false;
}

}  // namespace NEbics
