/*
 * Exposes a CEBICS through the IEBICS interface so that no exception leaves it: each operation
 * forwards to the owned client inside Guard, which catches anything thrown and returns a fixed
 * fallback (false, an empty string, or nothing). Operations with a result variant also get the
 * exception's text written into it; setters and getters pass nullptr, so a throw there is
 * swallowed unreported. Lifetime is counted in an atomic starting at zero: the caller's first
 * nAddRef takes ownership and the release that reaches zero deletes the boundary and with it the
 * client. pNewGuardedClient returns nullptr when construction throws.
 */
#include "ebics/ebicsboundary.h"

#include <atomic>
#include <exception>
#include <new>

#include "ebics/ebicsclient.h"
#include "ebics/ebicserrors.h"

namespace NEbics {
namespace {

// The error of an escaped exception, in the result variant when the
// operation has one. Reporting must not throw in turn.
void Report(const char* pszFunction, CHostVariant* pResult, const char* pszWhat) noexcept {
  // Without a result variant the caller sees only the fallback value.
  if (!pResult) return;
  // Building the message may itself throw; the bare function name under kErrGeneral is the
  // fallback, and a throw from that is dropped because escaping a noexcept function would call
  // std::terminate.
  try {
    SetToolkitError(*pResult, kMsgUnexpected, pszWhat, pszFunction, 0);
  } catch (...) {
    try {
      pResult->SetError(kErrGeneral, pszFunction);
    } catch (...) {
    }
  }
}

template <class TResult, class Fn>
TResult Guard(const char* pszFunction, CHostVariant* pResult, TResult failed, Fn&& fn) noexcept {
  // A normal return passes fn's value through unchanged; the fallback is returned only after one
  // of the handlers.
  try {
    return fn();
  } catch (const std::exception& e) {
    // Report is called inside the handler, while the exception and its what() text are still
    // alive.
    Report(pszFunction, pResult, e.what());
  } catch (...) {
    Report(pszFunction, pResult, "exception inconnue");
  }
  return failed;
}

template <class Fn>
void GuardVoid(const char* pszFunction, CHostVariant* pResult, Fn&& fn) noexcept {
  // Adapts a void call to Guard by returning a dummy 0 that is discarded.
  Guard(pszFunction, pResult, 0, [&] {
    fn();
    return 0;
  });
}

class CEBICSBoundary final : public IEBICS {
 public:
  explicit CEBICSBoundary(std::unique_ptr<CEBICS> pClient) : m_pClient(std::move(pClient)) {}

  // Returns 1 without consulting the client.
  std::uint32_t nSlot0() override { return 1; }
  // Pre-increment returns the new count, so the first nAddRef on a fresh object returns 1.
  std::uint32_t nAddRef() override { return ++m_nRef; }
  std::uint32_t nRelease() override {
    // The decremented value is kept in a local because the members are gone after delete this; the
    // caller gets 0 when the object was destroyed.
    std::uint32_t n = --m_nRef;
    // Deleting the boundary destroys m_pClient and so the CEBICS it owns.
    if (n == 0) delete this;
    return n;
  }
  void SetProtocolVersion(std::uint32_t n) override {
    // Setters pass no result variant, so a throw in them is swallowed with no report.
    GuardVoid("CEBICS::SetProtocolVersion", nullptr, [&] { m_pClient->SetProtocolVersion(n); });
  }
  void SetURL(const char* pszUrl) override {
    GuardVoid("CEBICS::SetURL", nullptr, [&] { m_pClient->SetURL(pszUrl); });
  }
  void SetIdentifiers(const char* pszHostId, const char* pszPartnerId, const char* pszUserId) override {
    GuardVoid("CEBICS::SetIdentifiers", nullptr,
              [&] { m_pClient->SetIdentifiers(pszHostId, pszPartnerId, pszUserId); });
  }
  void SetSecurityMedium(const char* psz) override {
    GuardVoid("CEBICS::SetSecurityMedium", nullptr, [&] { m_pClient->SetSecurityMedium(psz); });
  }
  void SetSignatureThumbprint(const char* psz) override {
    GuardVoid("CEBICS::SetSignatureThumbprint", nullptr, [&] { m_pClient->SetSignatureThumbprint(psz); });
  }
  void SetSignatureCertificate(CHostVariant* pValue) override {
    GuardVoid("CEBICS::SetSignatureCertificate", nullptr,
              [&] { m_pClient->SetSignatureCertificate(pValue); });
  }
  void SetAuthenticationCertificate(CHostVariant* pValue) override {
    GuardVoid("CEBICS::SetAuthenticationCertificate", nullptr,
              [&] { m_pClient->SetAuthenticationCertificate(pValue); });
  }
  void SetAuthenticationThumbprint(const char* psz) override {
    GuardVoid("CEBICS::SetAuthenticationThumbprint", nullptr,
              [&] { m_pClient->SetAuthenticationThumbprint(psz); });
  }
  void SetEncryptionCertificate(CHostVariant* pValue) override {
    GuardVoid("CEBICS::SetEncryptionCertificate", nullptr,
              [&] { m_pClient->SetEncryptionCertificate(pValue); });
  }
  void SetEncryptionThumbprint(const char* psz) override {
    GuardVoid("CEBICS::SetEncryptionThumbprint", nullptr, [&] { m_pClient->SetEncryptionThumbprint(psz); });
  }
  // pResult goes both to Guard and to the client: the client fills it on an ordinary failure,
  // Guard on an exception.
  bool bSaveBankKeys(const char* pszDirectory, CHostVariant* pResult) override {
    return Guard("CEBICS::bSaveBankKeys", pResult, false,
                 [&] { return m_pClient->bSaveBankKeys(pszDirectory, pResult); });
  }
  // LoadBankKeys keeps its refusals in the bank key values instead of a result, so only exceptions
  // are lost here.
  void LoadBankKeys(const char* pszDirectory) override {
    GuardVoid("CEBICS::LoadBankKeys", nullptr, [&] { m_pClient->LoadBankKeys(pszDirectory); });
  }
  void SetBankAuthenticationKey(CHostVariant* pValue) override {
    GuardVoid("CEBICS::SetBankAuthenticationKey", nullptr,
              [&] { m_pClient->SetBankAuthenticationKey(pValue); });
  }
  void SetBankEncryptionKey(CHostVariant* pValue) override {
    GuardVoid("CEBICS::SetBankEncryptionKey", nullptr, [&] { m_pClient->SetBankEncryptionKey(pValue); });
  }
  // A throw yields false with the reason in pResult; callers need pResult to tell that apart from
  // an ordinary false.
  bool bBankCertificateExpired(CHostVariant* pResult) override {
    return Guard("CEBICS::bBankCertificateExpired", pResult, false,
                 [&] { return m_pClient->bBankCertificateExpired(pResult); });
  }
  // Nothing is reported on a throw; pOut is passed through untouched by the boundary.
  void GetBankAuthenticationKey(CHostVariant* pOut) override {
    GuardVoid("CEBICS::GetBankAuthenticationKey", nullptr,
              [&] { m_pClient->GetBankAuthenticationKey(pOut); });
  }
  void GetBankEncryptionKey(CHostVariant* pOut) override {
    GuardVoid("CEBICS::GetBankEncryptionKey", nullptr, [&] { m_pClient->GetBankEncryptionKey(pOut); });
  }
  // An exception yields an empty string, which the caller cannot tell from an empty answer.
  std::string sGetKeyVersion(std::uint32_t nSelector) override {
    return Guard("CEBICS::sGetKeyVersion", nullptr, std::string(),
                 [&] { return m_pClient->sGetKeyVersion(nSelector); });
  }
  // bCertificateDigest passes through unchanged; on a throw the digest is empty.
  std::string sGetKeyDigest(std::uint32_t nSelector, bool bCertificateDigest) override {
    return Guard("CEBICS::sGetKeyDigest", nullptr, std::string(),
                 [&] { return m_pClient->sGetKeyDigest(nSelector, bCertificateDigest); });
  }
  // A throw gives false with no report.
  bool bIsPublicKeyOnly(std::uint32_t nSelector) override {
    return Guard("CEBICS::bIsPublicKeyOnly", nullptr, false,
                 [&] { return m_pClient->bIsPublicKeyOnly(nSelector); });
  }
  std::string sGetKeyPem(std::uint32_t nSelector) override {
    return Guard("CEBICS::sGetKeyPem", nullptr, std::string(),
                 [&] { return m_pClient->sGetKeyPem(nSelector); });
  }
  // Exceptions leave pExponent and pModulus as the client left them; the boundary does not reset
  // them.
  void GetKeyModulusExponent(std::uint32_t nSelector, std::string* pExponent,
                             std::string* pModulus) override {
    GuardVoid("CEBICS::GetKeyModulusExponent", nullptr,
              [&] { m_pClient->GetKeyModulusExponent(nSelector, pExponent, pModulus); });
  }
  // An exception reports the order type as unsupported.
  bool bIsOrderTypeSupported(const char* pszOrderType) override {
    return Guard("CEBICS::bIsOrderTypeSupported", nullptr, false,
                 [&] { return m_pClient->bIsOrderTypeSupported(pszOrderType); });
  }
  // Every bExecute_ wrapper follows one shape: the client's own return on success, false plus the
  // exception text in pResult on a throw.
  bool bExecute_HEV(bool bRaw, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_HEV", pResult, false,
                 [&] { return m_pClient->bExecute_HEV(bRaw, pResult); });
  }
  // bCertificate is forwarded untouched; exceptions still land in pResult.
  bool bExecute_INI(bool bCertificate, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_INI", pResult, false,
                 [&] { return m_pClient->bExecute_INI(bCertificate, pResult); });
  }
  bool bExecute_HIA(bool bCertificate, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_HIA", pResult, false,
                 [&] { return m_pClient->bExecute_HIA(bCertificate, pResult); });
  }
  bool bExecute_HPB(CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_HPB", pResult, false, [&] { return m_pClient->bExecute_HPB(pResult); });
  }
  bool bExecute_HPD(bool bRaw, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_HPD", pResult, false,
                 [&] { return m_pClient->bExecute_HPD(bRaw, pResult); });
  }
  // bIgnored is forwarded unchanged; the boundary does not interpret it.
  bool bExecute_HAC(bool bIgnored, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_HAC", pResult, false,
                 [&] { return m_pClient->bExecute_HAC(bIgnored, pResult); });
  }
  bool bExecute_PTK(bool bIgnored, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_PTK", pResult, false,
                 [&] { return m_pClient->bExecute_PTK(bIgnored, pResult); });
  }
  bool bExecute_HAA(bool bIgnored, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_HAA", pResult, false,
                 [&] { return m_pClient->bExecute_HAA(bIgnored, pResult); });
  }
  bool bExecute_HTD(bool bIgnored, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_HTD", pResult, false,
                 [&] { return m_pClient->bExecute_HTD(bIgnored, pResult); });
  }
  bool bExecute_HKD(bool bIgnored, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_HKD", pResult, false,
                 [&] { return m_pClient->bExecute_HKD(bIgnored, pResult); });
  }
  bool bExecute_SPR(const char* pszSignatureUserId, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_SPR", pResult, false,
                 [&] { return m_pClient->bExecute_SPR(pszSignatureUserId, pResult); });
  }
  bool bExecute_FDL(const char* pszFileFormat, const char* pszCountryCode, const SSystemTime* pStart,
                    const SSystemTime* pEnd, CHostVariant* pResult) override {
    // The lambda captures by reference, so the time pointers reach the client exactly as received,
    // including null.
    return Guard("CEBICS::bExecute_FDL", pResult, false, [&] {
      return m_pClient->bExecute_FDL(pszFileFormat, pszCountryCode, pStart, pEnd, pResult);
    });
  }
  bool bExecute_BTD(const char* pszServiceName, const char* pszScope, const char* pszMsgName,
                    const char* pszMsgVersion, const char* pszMsgVariant, const char* pszMsgFormat,
                    const char* pszServiceOption, const SSystemTime* pStart, const SSystemTime* pEnd,
                    CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_BTD", pResult, false, [&] {
      return m_pClient->bExecute_BTD(pszServiceName, pszScope, pszMsgName, pszMsgVersion, pszMsgVariant,
                                     pszMsgFormat, pszServiceOption, pStart, pEnd, pResult);
    });
  }
  // pszIgnored is passed through as given.
  bool bExecute_Download(const char* pszOrderType, const char* pszOrderAttribute,
                         const char* pszOrderParamsXml, const char* pszIgnored,
                         CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_Download", pResult, false, [&] {
      return m_pClient->bExecute_Download(pszOrderType, pszOrderAttribute, pszOrderParamsXml, pszIgnored,
                                          pResult);
    });
  }
  bool bExecute_FUL(const char* pszFileFormat, const char* pszCountryCode, const char* pszData,
                    const char* pszOrderType, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_FUL", pResult, false, [&] {
      return m_pClient->bExecute_FUL(pszFileFormat, pszCountryCode, pszData, pszOrderType, pResult);
    });
  }
  // The PIN goes straight to the client; there is no report on a throw.
  void SetSignaturePin(const char* pszPin) override {
    GuardVoid("CEBICS::SetSignaturePin", nullptr, [&] { m_pClient->SetSignaturePin(pszPin); });
  }
  bool bExecute_BTU(const char* pszServiceName, const char* pszScope, const char* pszMsgName,
                    const char* pszMsgVersion, const char* pszMsgVariant, const char* pszMsgFormat,
                    const char* pszServiceOption, const SSystemTime* pStart, const SSystemTime* pEnd,
                    CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_BTU", pResult, false, [&] {
      return m_pClient->bExecute_BTU(pszServiceName, pszScope, pszMsgName, pszMsgVersion, pszMsgVariant,
                                     pszMsgFormat, pszServiceOption, pStart, pEnd, pResult);
    });
  }
  bool bExecute_PUB(CHostVariant* pNewSignatureCertificate, bool bCertificate,
                    CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_PUB", pResult, false,
                 [&] { return m_pClient->bExecute_PUB(pNewSignatureCertificate, bCertificate, pResult); });
  }
  bool bExecute_BTUFile(const char* pszServiceName, const char* pszScope, const char* pszServiceOption,
                        const char* pszMsgName, const char* pszMsgVersion, const char* pszMsgVariant,
                        const char* pszMsgFormat, const char* pszFileName, const CHostVariant* pData,
                        CHostVariant* pResult) override {
    // The parameter order differs from bExecute_BTU (service option before message name) and is
    // forwarded as declared.
    return Guard("CEBICS::bExecute_BTUFile", pResult, false, [&] {
      return m_pClient->bExecute_BTUFile(pszServiceName, pszScope, pszServiceOption, pszMsgName,
                                         pszMsgVersion, pszMsgVariant, pszMsgFormat, pszFileName, pData,
                                         pResult);
    });
  }
  // pData is forwarded as a const pointer; the boundary does not read it.
  bool bExecute_FULData(const char* pszFileFormat, const char* pszCountryCode, const CHostVariant* pData,
                        const char* pszOrderType, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_FULData", pResult, false, [&] {
      return m_pClient->bExecute_FULData(pszFileFormat, pszCountryCode, pData, pszOrderType, pResult);
    });
  }
  bool bExecute_Upload(const char* pszOrderType, const char* pszOrderAttribute, const char* pszOrderParamsXml,
                       const CHostVariant* pData, CHostVariant* pResult) override {
    return Guard("CEBICS::bExecute_Upload", pResult, false, [&] {
      return m_pClient->bExecute_Upload(pszOrderType, pszOrderAttribute, pszOrderParamsXml, pData, pResult);
    });
  }
  // The boundary neither checks nor stores the sink; it only forwards it.
  void SetDataSink(IEBICSDataSink* pSink) override {
    GuardVoid("CEBICS::SetDataSink", nullptr, [&] { m_pClient->SetDataSink(pSink); });
  }
  // A throw yields an empty warning text.
  std::string sGetLastWarning() override {
    return Guard("CEBICS::sGetLastWarning", nullptr, std::string(),
                 [&] { return m_pClient->sGetLastWarning(); });
  }
  ~CEBICSBoundary() override = default;

 private:
  // Starts at zero; atomic so nAddRef and nRelease from different threads do not lose counts.
  std::atomic<std::uint32_t> m_nRef{0};
  // Sole owner of the client, which lives exactly as long as the boundary.
  std::unique_ptr<CEBICS> m_pClient;
};

}  // namespace

// Creates the boundary with a reference count of zero.
IEBICS* pNewGuardedClient(IHostObject* pHost) {
  try {
    // If allocation or the CEBICS constructor throws, any client already built is freed by the
    // temporary unique_ptr and nullptr is returned.
    return new CEBICSBoundary(std::make_unique<CEBICS>(pHost));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace NEbics
