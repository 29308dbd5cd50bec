// Certificates and keys from what the host passes: the key itself as text,
// a file (PKCS#12 for ".pfx"), a thumbprint in the certificate store, or a
// bare RSA public key; and the key operations by selector.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "crypto/base64.h"
#include "crypto/certstore.h"
#include "crypto/digest.h"
#include "crypto/ebicskeydigest.h"
#include "crypto/xmlscan.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicserrors.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "hostbridge/settingnames.h"

namespace NEbics {
namespace {

// These names go into toolkit errors as the function that failed. Each call passes its own number
// beside the name, so a message leads to one spot.
constexpr const char* kFnLoadSignature = "CEBICS::__pLoadCertSignature";
constexpr const char* kFnLoadValue = "CEBICS::__stLoadCertificat";
constexpr const char* kFnLoadCertificate = "CEBICS::_bLoadCertificat";
constexpr const char* kSettingPkcs12Password = NSettings::kEbicsPkcs12Password;
constexpr const char* kSettingCertStore = NSettings::kWebServiceCertStore;

// Zeros are written through a volatile pointer so the stores cannot be dropped as dead writes
// before clear. It is used on the PKCS#12 password right after the load.
void Wipe(std::string& s) {
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

// Reads a whole file; false with the system's reason.
// A directory opens like a file here, and reading it then throws.
bool bReadFile(const std::string& sPath, std::vector<std::uint8_t>& ab, std::string& sReason) {
  // The error_code form makes a missing or unreadable path give false instead of throwing, and the
  // open below then reports the real reason.
  std::error_code ec;
  if (std::filesystem::is_directory(sPath, ec)) {
    sReason = std::strerror(EISDIR);
    return false;
  }
  std::ifstream f(sPath, std::ios::binary);
  if (!f) {
    sReason = std::strerror(errno);
    return false;
  }
  try {
    ab.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    // errno can be zero after the exception, so EIO is reported instead and the reason never reads
    // as success.
    sReason = std::strerror(errno ? errno : EIO);
    return false;
  }
  // This catches a read error that ended the iteration without throwing.
  if (f.bad()) {
    sReason = std::strerror(errno);
    return false;
  }
  return true;
}

bool bEndsWithPfx(const std::string& sName) {
  return sName.size() >= 4 && NText::EqualsNoCase(std::string_view(sName).substr(sName.size() - 4), ".pfx");
}

// Turns a text value into the key bytes or a loaded file value; false (with
// the file error in vResult) when the named file cannot be read.
bool bResolveText(CHostVariant& v, CHostVariant& vResult) {
  // Bytes and file values pass unchanged, and an empty value becomes empty bytes. Text without a
  // dot is taken as the key itself, while any text with a dot is a file name: "keys/bank.pem" is
  // read from disk, while "ABCD" is kept as bytes.
  if (!v.bIsEmpty() && !v.bIsTextForm()) return true;
  std::string s = v.bIsEmpty() ? "" : v.pszText();
  if (s.find('.') == std::string::npos) {
    v.SetBytes(s.data(), s.size());
    return true;
  }
  std::vector<std::uint8_t> ab;
  std::string sReason;
  if (!bReadFile(s, ab, sReason)) {
    vResult.SetError(kErrGeneral, NHostBridge::sMessageText(kMsgFileError, s.c_str(), sReason.c_str()));
    return false;
  }
  v.SetFile(s, std::move(ab), true);
  return true;
}

}  // namespace

// The result is empty when there is no host. The caller wipes the copy once the PKCS#12 load is
// done.
std::string CEBICS::sPkcs12Password() const {
  std::string s;
  if (m_pHost) m_pHost->vGetSettingText(&s, kSettingPkcs12Password);
  return s;
}

// A ".pfx" file is loaded as PKCS#12; other bytes are tried as a certificate, then as a bare
// public key. pair is reset only on success, so a failure leaves its earlier content and puts the
// error in vResult. v may be changed in place: text becomes bytes or a file, and file bytes are
// stored back so later calls do not read again.
bool CEBICS::__stLoadCertificat(CHostVariant& v, SKeyPair& pair, CHostVariant& vResult) {
  if (v.bIsError()) {  // a value the client could not set (see LoadBankKeys)
    vResult = v;
    return false;
  }
  if (!bResolveText(v, vResult)) return false;
  bool bPfx = false;
  if (v.bIsFile()) {
    if (!v.bFileLoaded()) {
      std::vector<std::uint8_t> ab;
      std::string sReason;
      if (!bReadFile(v.sFileName(), ab, sReason)) {
        vResult.SetError(kErrGeneral,
                         NHostBridge::sMessageText(kMsgFileError, v.sFileName().c_str(), sReason.c_str()));
        return false;
      }
      v.SetFileLoaded(std::move(ab));
    }
    // The check ignores case, so "BANK.PFX" counts too.
    bPfx = bEndsWithPfx(v.sFileName());
  }
  const auto& ab = v.abBytes();
  std::string_view sData(reinterpret_cast<const char*>(ab.data()), ab.size());
  auto pCert = std::make_unique<NCrypto::CCertificate>();
  if (bPfx) {
    // The password is fetched for each load and wiped at once, so it does not stay in this string.
    std::string sPassword = sPkcs12Password();
    bool bOk = pCert->bLoadPkcs12(sData, sPassword);
    Wipe(sPassword);
    if (!bOk) {
      SetToolkitError(vResult, kMsgUnexpected, pCert->sLastError(), kFnLoadValue, 297);
      return false;
    }
  } else if (!pCert->bLoadFromBytes(sData)) {
    // A bank key file that HPB wrote from a bare public key is no certificate.
    auto pKey = std::make_unique<NCrypto::CPublicKey>();
    if (!pKey->bLoadFromText(sData)) {
      SetToolkitError(vResult, kMsgUnexpected, pCert->sLastError(), kFnLoadValue, 306);
      return false;
    }
    // The reset comes first so no certificate from an earlier load stays beside the new public
    // key.
    pair.Reset();
    pair.pPublicKey = std::move(pKey);
    return true;
  }
  // A certificate that loaded but whose public key cannot be exported is tried again as a bare
  // public key in text form.
  NCrypto::CPublicKey key;
  if (!pCert->bExportPublicKey(key)) {
    auto pKey = std::make_unique<NCrypto::CPublicKey>();
    if (!pKey->bLoadFromText(sData)) {
      SetToolkitError(vResult, kMsgUnexpected, pKey->sLastError(), kFnLoadValue, 318);
      return false;
    }
    pair.Reset();
    pair.pPublicKey = std::move(pKey);
    return true;
  }
  pair.Reset();
  pair.bIsCertificate = true;
  pair.pCertificate = std::move(pCert);
  return true;
}

// The store folder comes from a host setting and is empty without a host. An empty thumbprint or
// no match gives false, and pair is left untouched.
bool CEBICS::bLoadByThumbprint(const std::string& sThumbprint, SKeyPair& pair) {
  std::string sFolder;
  if (m_pHost) m_pHost->vGetSettingText(&sFolder, kSettingCertStore);
  NCrypto::CCertStore store(sFolder);
  auto pCert = std::make_unique<NCrypto::CCertificate>();
  if (sThumbprint.empty() || !store.bFindByThumbprint(sThumbprint, *pCert)) return false;
  pair.Reset();
  pair.bIsCertificate = true;
  pair.pCertificate = std::move(pCert);
  return true;
}

// After the first success the certificate is cached in m_signatureCert, which owns the returned
// pointer. A stored thumbprint is used as the text when no value is set. Only a certificate is
// accepted, so a bare public key falls through to the thumbprint lookup.
NCrypto::CCertificate* CEBICS::__pLoadCertSignature(CHostVariant& vResult) {
  if (m_signatureCert.pCertificate) return m_signatureCert.pCertificate.get();
  if (m_vSignatureCert.bIsEmpty() && !m_sSignatureThumbprint.empty())
    m_vSignatureCert.SetText(m_sSignatureThumbprint);
  if (m_vSignatureCert.bIsEmpty()) {
    SetToolkitError(vResult, kMsgBadSignatureKey, "", kFnLoadSignature, 180);
    return nullptr;
  }
  // The text is copied before the load because bResolveText replaces a text value with bytes or a
  // file in place, so afterwards the original text would be gone.
  bool bWasText = m_vSignatureCert.bIsTextForm();
  std::string sText = bWasText ? m_vSignatureCert.pszText() : "";
  SKeyPair pair;
  CHostVariant vStep;
  if (!(__stLoadCertificat(m_vSignatureCert, pair, vStep) && pair.bIsCertificate)) {
    if (!bWasText || !bLoadByThumbprint(sText, pair)) {
      // vStep is still empty when the load succeeded but gave only a public key, so a
      // signature-key error is set instead.
      if (vStep.bIsEmpty()) SetToolkitError(vStep, kMsgBadSignatureKey, "", kFnLoadSignature, 180);
      vResult = vStep;
      return nullptr;
    }
    m_sSignatureThumbprint = sText;
  }
  m_signatureCert = std::move(pair);
  // The PIN is set on each freshly loaded certificate object.
  if (!m_sSignaturePin.empty()) m_signatureCert.pCertificate->SetSmartCardPin(m_sSignaturePin);
  return m_signatureCert.pCertificate.get();
}

// The encryption key is optional. With no value and no thumbprint, m_bEncLoaded is set and callers
// fall back to the authentication pair. Unlike the signature key, a bare public key is accepted
// here.
bool CEBICS::_bLoadCertificat(bool bEncryption, CHostVariant& vResult) {
  SKeyPair& pair = bEncryption ? m_encCert : m_authCert;
  CHostVariant& v = bEncryption ? m_vEncCert : m_vAuthCert;
  std::string& sThumbprint = bEncryption ? m_sEncThumbprint : m_sAuthThumbprint;
  // Once m_bEncLoaded is set, later calls return at once even when m_encCert stayed empty.
  if (pair.bLoaded() || (bEncryption && m_bEncLoaded)) return true;
  if (v.bIsEmpty() && !sThumbprint.empty()) v.SetText(sThumbprint);
  if (v.bIsEmpty()) {
    if (bEncryption) {
      m_bEncLoaded = true;  // optional: the authentication certificate serves
      return true;
    }
    SetToolkitError(vResult, kMsgUnexpected, "", kFnLoadCertificate, 401);
    return false;
  }
  bool bWasText = v.bIsTextForm();
  std::string sText = bWasText ? v.pszText() : "";
  CHostVariant vStep;
  if (!__stLoadCertificat(v, pair, vStep)) {
    if (!bWasText || !bLoadByThumbprint(sText, pair)) {
      vResult = vStep;
      return false;
    }
    sThumbprint = sText;
  }
  if (bEncryption) m_bEncLoaded = true;
  return true;
}

// bDone marks a key as settled, including an optional key left empty, so it is not tried again. A
// required key always goes to the load, which reports any error.
bool CEBICS::bLoadBankKey(CHostVariant& vValue, SKeyPair& pair, bool& bDone, bool bRequired,
                          CHostVariant& vResult) {
  if (pair.bLoaded() || bDone) return true;
  if (!bRequired && vValue.bIsEmpty()) {
    bDone = true;
    return true;
  }
  if (!__stLoadCertificat(vValue, pair, vResult)) return false;
  bDone = true;
  return true;
}

bool CEBICS::bLoadBankKeys(CHostVariant& vResult) {
  // The authentication flag is local, so only pair.bLoaded() skips that key, and a failed load is
  // retried on the next call. The encryption flag is a member, so an empty optional key is settled
  // once.
  bool bAuthDone = false;
  return bLoadBankKey(m_vBankAuthKey, m_bankAuth, bAuthDone, true, vResult) &&
         bLoadBankKey(m_vBankEncKey, m_bankEnc, m_bBankEncLoaded, false, vResult);
}

bool CEBICS::bLoadAllKeys(CHostVariant& vResult) {
  // Bank keys are loaded first, then authentication, then encryption; the first failure stops the
  // chain and leaves its error in vResult.
  return bLoadBankKeys(vResult) && _bLoadCertificat(false, vResult) && _bLoadCertificat(true, vResult);
}

// Keys are loaded on demand and errors are dropped; the result is null for an unknown selector or
// a failed load. For example, kEbicsKeyEncryption with no encryption value sets m_bEncLoaded and
// returns &m_authCert.
const SKeyPair* CEBICS::pKeyBySelector(std::uint32_t nSelector) {
  CHostVariant vIgnored;
  switch (nSelector) {
    case kEbicsKeySignature:
      return __pLoadCertSignature(vIgnored) ? &m_signatureCert : nullptr;
    case kEbicsKeyAuthentication:
      return _bLoadCertificat(false, vIgnored) && m_authCert.bLoaded() ? &m_authCert : nullptr;
    case kEbicsKeyEncryption:
      if (!_bLoadCertificat(true, vIgnored)) return nullptr;
      if (m_encCert.bLoaded()) return &m_encCert;
      return _bLoadCertificat(false, vIgnored) && m_authCert.bLoaded() ? &m_authCert : nullptr;
    case kEbicsKeyBankAuthentication:
      return bLoadBankKeys(vIgnored) && m_bankAuth.bLoaded() ? &m_bankAuth : nullptr;
    case kEbicsKeyBankEncryption:
      return bLoadBankKeys(vIgnored) && m_bankEnc.bLoaded() ? &m_bankEnc : nullptr;
    default:
      return nullptr;
  }
}

// From H005 on, or when asked, a certificate pair is hashed as a certificate; otherwise its public
// key is hashed. An unknown encoding or an empty raw digest gives "".
std::string CEBICS::sKeyDigest(const SKeyPair& key, std::string_view sEncoding,
                               bool bCertificateDigest) const {
  NCrypto::CDigest digest;
  if (!digest.bSetEncoding(sEncoding)) return "";
  std::string sRaw;
  if (key.bIsCertificate && key.pCertificate && (bVersionAtLeastH005() || bCertificateDigest)) {
    sRaw = NCrypto::sEbicsCertificateDigest(*key.pCertificate);
  } else {
    NCrypto::CPublicKey pub;
    if (!key.bPublicKey(pub)) return "";
    sRaw = NCrypto::sEbicsPublicKeyDigest(pub);
  }
  return sRaw.empty() ? "" : digest.sEncode(sRaw);
}

std::string CEBICS::sGetKeyDigest(std::uint32_t nSelector, bool bCertificateDigest) {
  const SKeyPair* pKey = pKeyBySelector(nSelector);
  return pKey ? sKeyDigest(*pKey, "hex", bCertificateDigest) : "";
}

// True only for a pair that holds a bare public key, and false for certificates and for keys that
// do not load.
bool CEBICS::bIsPublicKeyOnly(std::uint32_t nSelector) {
  const SKeyPair* pKey = pKeyBySelector(nSelector);
  return pKey && !pKey->bIsCertificate && pKey->pPublicKey;
}

std::string CEBICS::sGetKeyPem(std::uint32_t nSelector) {
  const SKeyPair* pKey = pKeyBySelector(nSelector);
  if (!pKey) return "";
  // A certificate's PEM comes before a public key's.
  if (pKey->pCertificate) return pKey->pCertificate->sPem();
  return pKey->pPublicKey ? pKey->pPublicKey->sPem() : "";
}

// Both outputs are cleared first, so a failure leaves empty strings, and a null pointer skips that
// part. The base64 Modulus and Exponent of the key's XML form are decoded and hex-encoded:
// exponent "AQAB" becomes bytes 01 00 01, written as "010001".
void CEBICS::GetKeyModulusExponent(std::uint32_t nSelector, std::string* pExponent, std::string* pModulus) {
  if (pExponent) pExponent->clear();
  if (pModulus) pModulus->clear();
  const SKeyPair* pKey = pKeyBySelector(nSelector);
  NCrypto::CPublicKey pub;
  if (!pKey || !pKey->bPublicKey(pub)) return;
  std::string sXml = pub.sXml();
  std::string sBytes;
  if (pExponent && NCrypto::bBase64Decode(NCrypto::sXmlElementText(sXml, "Exponent"), sBytes))
    *pExponent = NCrypto::sHexEncode(sBytes);
  if (pModulus && NCrypto::bBase64Decode(NCrypto::sXmlElementText(sXml, "Modulus"), sBytes))
    *pModulus = NCrypto::sHexEncode(sBytes);
}

// The return value tells whether the check ran, and the answer itself goes into vResult as a bool.
// Only certificate pairs can be expired, so bare public keys count as not expired.
bool CEBICS::bBankCertificateExpired(CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (!bLoadBankKeys(vResult)) return false;
  bool bExpired = (m_bankAuth.bIsCertificate && m_bankAuth.pCertificate->bExpired()) ||
                  (m_bankEnc.bIsCertificate && m_bankEnc.pCertificate->bExpired());
  vResult.SetBool(bExpired);
  return true;
}

}  // namespace NEbics
