// The EBICS client handed to the host by the factory (kind 73).
// Texts are in the host's ANSI code page. Every bExecute_ operation returns
// true on success and otherwise leaves an error-form value in pResult.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "webservice/hostvariant.h"
#include "webservice/systemtime.h"

// Key selectors of the key operations.
inline constexpr std::uint32_t kEbicsKeySignature = 0;       // subscriber A005
inline constexpr std::uint32_t kEbicsKeyAuthentication = 1;  // subscriber X002
inline constexpr std::uint32_t kEbicsKeyEncryption = 2;      // subscriber E002
inline constexpr std::uint32_t kEbicsKeyBankAuthentication = 3;
inline constexpr std::uint32_t kEbicsKeyBankEncryption = 4;

// Takes the order data of a download before the bank is told they arrived.
// The data are the bank's bytes, decrypted and inflated, before any code-page
// conversion. Returning false keeps them at the bank (a negative receipt) and
// fails the order with the reason given in *pError.
class IEBICSDataSink {
 public:
  virtual bool bTakeOrderData(const char* pData, std::size_t nSize, std::string* pError) = 0;

 protected:
  ~IEBICSDataSink() = default;
};

class IEBICS {
 public:
  virtual std::uint32_t nSlot0() = 0;  // returns 1
  virtual std::uint32_t nAddRef() = 0;
  virtual std::uint32_t nRelease() = 0;
  virtual void SetProtocolVersion(std::uint32_t n) = 0;  // 3, 4, 5: H003, H004, H005
  virtual void SetURL(const char* pszUrl) = 0;
  virtual void SetIdentifiers(const char* pszHostId, const char* pszPartnerId, const char* pszUserId) = 0;
  virtual void SetSecurityMedium(const char* psz) = 0;
  virtual void SetSignatureThumbprint(const char* psz) = 0;
  virtual void SetSignatureCertificate(CHostVariant* pValue) = 0;  // moves the value
  virtual void SetAuthenticationCertificate(CHostVariant* pValue) = 0;
  virtual void SetAuthenticationThumbprint(const char* psz) = 0;
  virtual void SetEncryptionCertificate(CHostVariant* pValue) = 0;
  virtual void SetEncryptionThumbprint(const char* psz) = 0;
  virtual bool bSaveBankKeys(const char* pszDirectory, CHostVariant* pResult) = 0;
  virtual void LoadBankKeys(const char* pszDirectory) = 0;
  virtual void SetBankAuthenticationKey(CHostVariant* pValue) = 0;
  virtual void SetBankEncryptionKey(CHostVariant* pValue) = 0;
  virtual bool bBankCertificateExpired(CHostVariant* pResult) = 0;
  virtual void GetBankAuthenticationKey(CHostVariant* pOut) = 0;
  virtual void GetBankEncryptionKey(CHostVariant* pOut) = 0;
  virtual std::string sGetKeyVersion(std::uint32_t nSelector) = 0;
  virtual std::string sGetKeyDigest(std::uint32_t nSelector, bool bCertificateDigest) = 0;
  virtual bool bIsPublicKeyOnly(std::uint32_t nSelector) = 0;
  virtual std::string sGetKeyPem(std::uint32_t nSelector) = 0;
  virtual void GetKeyModulusExponent(std::uint32_t nSelector, std::string* pExponent,
                                     std::string* pModulus) = 0;
  virtual bool bIsOrderTypeSupported(const char* pszOrderType) = 0;
  virtual bool bExecute_HEV(bool bRaw, CHostVariant* pResult) = 0;
  virtual bool bExecute_INI(bool bCertificate, CHostVariant* pResult) = 0;
  virtual bool bExecute_HIA(bool bCertificate, CHostVariant* pResult) = 0;
  virtual bool bExecute_HPB(CHostVariant* pResult) = 0;
  virtual bool bExecute_HPD(bool bRaw, CHostVariant* pResult) = 0;
  virtual bool bExecute_HAC(bool bIgnored, CHostVariant* pResult) = 0;
  virtual bool bExecute_PTK(bool bIgnored, CHostVariant* pResult) = 0;
  virtual bool bExecute_HAA(bool bIgnored, CHostVariant* pResult) = 0;
  virtual bool bExecute_HTD(bool bIgnored, CHostVariant* pResult) = 0;
  virtual bool bExecute_HKD(bool bIgnored, CHostVariant* pResult) = 0;
  virtual bool bExecute_SPR(const char* pszSignatureUserId, CHostVariant* pResult) = 0;
  // Dates: an all-zero value means no date.
  virtual bool bExecute_FDL(const char* pszFileFormat, const char* pszCountryCode, const SSystemTime* pStart,
                            const SSystemTime* pEnd, CHostVariant* pResult) = 0;
  virtual bool bExecute_BTD(const char* pszServiceName, const char* pszScope, const char* pszMsgName,
                            const char* pszMsgVersion, const char* pszMsgVariant, const char* pszMsgFormat,
                            const char* pszServiceOption, const SSystemTime* pStart, const SSystemTime* pEnd,
                            CHostVariant* pResult) = 0;
  virtual bool bExecute_Download(const char* pszOrderType, const char* pszOrderAttribute,
                                 const char* pszOrderParamsXml, const char* pszIgnored,
                                 CHostVariant* pResult) = 0;
  virtual bool bExecute_FUL(const char* pszFileFormat, const char* pszCountryCode, const char* pszData,
                            const char* pszOrderType, CHostVariant* pResult) = 0;
  virtual void SetSignaturePin(const char* pszPin) = 0;
  virtual bool bExecute_BTU(const char* pszServiceName, const char* pszScope, const char* pszMsgName,
                            const char* pszMsgVersion, const char* pszMsgVariant, const char* pszMsgFormat,
                            const char* pszServiceOption, const SSystemTime* pStart, const SSystemTime* pEnd,
                            CHostVariant* pResult) = 0;
  virtual bool bExecute_PUB(CHostVariant* pNewSignatureCertificate, bool bCertificate,
                            CHostVariant* pResult) = 0;
  virtual ~IEBICS() = default;  // slot 44
  // Appended after the last slot: an EBICS 3.0 upload with BTU order parameters.
  // The data are bytes (a byte buffer, a file value or a text, taken with its
  // length); empty data are refused.
  virtual bool bExecute_BTUFile(const char* pszServiceName, const char* pszScope,
                                const char* pszServiceOption, const char* pszMsgName,
                                const char* pszMsgVersion, const char* pszMsgVariant,
                                const char* pszMsgFormat, const char* pszFileName, const CHostVariant* pData,
                                CHostVariant* pResult) = 0;
  // FUL with data of any bytes, in the forms bExecute_BTUFile takes.
  virtual bool bExecute_FULData(const char* pszFileFormat, const char* pszCountryCode,
                                const CHostVariant* pData, const char* pszOrderType,
                                CHostVariant* pResult) = 0;
  // Any upload order by name: the order attribute ("OZHNN" when empty), the
  // order parameters as an XML fragment (an empty StandardOrderParams when
  // empty) and the data as above. The result is the TransactionID.
  virtual bool bExecute_Upload(const char* pszOrderType, const char* pszOrderAttribute,
                               const char* pszOrderParamsXml, const CHostVariant* pData,
                               CHostVariant* pResult) = 0;
  // The sink that takes the data of later downloads (null: none). Not owned.
  virtual void SetDataSink(IEBICSDataSink* pSink) = 0;
  // What the last order succeeded with but wants the user to know (for example
  // a receipt the bank did not confirm); empty when there is nothing.
  virtual std::string sGetLastWarning() = 0;
};
