// CEBICS: the EBICS client handed to the host as IEBICS, one object per bank
// contact of one subscriber. The host sets the bank parameters and the
// subscriber's keys, then runs orders through the bExecute_ operations; each
// order runs one whole EBICS transaction on the caller's thread.
//
// Ownership: the client references its host object from construction to
// destruction and owns every loaded certificate and key. It starts with a
// reference count of 0; the factory adds the first reference.
//
// Threads: one caller at a time; only the reference count is atomic.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/certificate.h"
#include "crypto/publickey.h"
#include "webservice/ebics.h"
#include "webservice/hostinterfaces.h"
#include "xml/xmldocument.h"

namespace NCrypto {
class CRsa;
}

namespace NEbics {

class COrderDataBlocks;

// A loaded key: a certificate (flag set) or a bare RSA public key.
struct SKeyPair {
  bool bIsCertificate = false;
  std::unique_ptr<NCrypto::CCertificate> pCertificate;
  std::unique_ptr<NCrypto::CPublicKey> pPublicKey;

  bool bLoaded() const { return pCertificate || pPublicKey; }
  void Reset() {
    bIsCertificate = false;
    pCertificate.reset();
    pPublicKey.reset();
  }
  // The public key of either form; false when none can be read.
  bool bPublicKey(NCrypto::CPublicKey& key) const;
};

// A parsed signed response as the transactions read it: only the elements
// the bank's signature covers, each found once at its place (see
// ebicsresponse.cpp).
struct SResponseView {
  std::uint32_t iHeader = 0, iStatic = 0, iMutable = 0, iBody = 0;
};

// Where a segment upload continues after 061101 naming segment n: index
// n - 1, or -1 when n names no segment of the upload.
long nResumeIndex(long nNamedSegment, std::size_t nCount);

class CEBICS final : public IEBICS {
 public:
  explicit CEBICS(IHostObject* pHost);
  CEBICS(const CEBICS&) = delete;
  CEBICS& operator=(const CEBICS&) = delete;

  // --- IEBICS, in slot order -------------------------------------------------
  std::uint32_t nSlot0() override { return 1; }
  std::uint32_t nAddRef() override;
  std::uint32_t nRelease() override;
  void SetProtocolVersion(std::uint32_t n) override;
  void SetURL(const char* pszUrl) override;
  void SetIdentifiers(const char* pszHostId, const char* pszPartnerId, const char* pszUserId) override;
  void SetSecurityMedium(const char* psz) override;
  void SetSignatureThumbprint(const char* psz) override;
  void SetSignatureCertificate(CHostVariant* pValue) override;
  void SetAuthenticationCertificate(CHostVariant* pValue) override;
  void SetAuthenticationThumbprint(const char* psz) override;
  void SetEncryptionCertificate(CHostVariant* pValue) override;
  void SetEncryptionThumbprint(const char* psz) override;
  bool bSaveBankKeys(const char* pszDirectory, CHostVariant* pResult) override;
  void LoadBankKeys(const char* pszDirectory) override;
  void SetBankAuthenticationKey(CHostVariant* pValue) override;
  void SetBankEncryptionKey(CHostVariant* pValue) override;
  bool bBankCertificateExpired(CHostVariant* pResult) override;
  void GetBankAuthenticationKey(CHostVariant* pOut) override;
  void GetBankEncryptionKey(CHostVariant* pOut) override;
  std::string sGetKeyVersion(std::uint32_t nSelector) override;
  std::string sGetKeyDigest(std::uint32_t nSelector, bool bCertificateDigest) override;
  bool bIsPublicKeyOnly(std::uint32_t nSelector) override;
  std::string sGetKeyPem(std::uint32_t nSelector) override;
  void GetKeyModulusExponent(std::uint32_t nSelector, std::string* pExponent, std::string* pModulus) override;
  bool bIsOrderTypeSupported(const char* pszOrderType) override;
  bool bExecute_HEV(bool bRaw, CHostVariant* pResult) override;
  bool bExecute_INI(bool bCertificate, CHostVariant* pResult) override;
  bool bExecute_HIA(bool bCertificate, CHostVariant* pResult) override;
  bool bExecute_HPB(CHostVariant* pResult) override;
  bool bExecute_HPD(bool bRaw, CHostVariant* pResult) override;
  bool bExecute_HAC(bool bIgnored, CHostVariant* pResult) override;
  bool bExecute_PTK(bool bIgnored, CHostVariant* pResult) override;
  bool bExecute_HAA(bool bIgnored, CHostVariant* pResult) override;
  bool bExecute_HTD(bool bIgnored, CHostVariant* pResult) override;
  bool bExecute_HKD(bool bIgnored, CHostVariant* pResult) override;
  bool bExecute_SPR(const char* pszSignatureUserId, CHostVariant* pResult) override;
  bool bExecute_FDL(const char* pszFileFormat, const char* pszCountryCode, const SSystemTime* pStart,
                    const SSystemTime* pEnd, CHostVariant* pResult) override;
  bool bExecute_BTD(const char* pszServiceName, const char* pszScope, const char* pszMsgName,
                    const char* pszMsgVersion, const char* pszMsgVariant, const char* pszMsgFormat,
                    const char* pszServiceOption, const SSystemTime* pStart, const SSystemTime* pEnd,
                    CHostVariant* pResult) override;
  bool bExecute_Download(const char* pszOrderType, const char* pszOrderAttribute,
                         const char* pszOrderParamsXml, const char* pszIgnored,
                         CHostVariant* pResult) override;
  bool bExecute_FUL(const char* pszFileFormat, const char* pszCountryCode, const char* pszData,
                    const char* pszOrderType, CHostVariant* pResult) override;
  void SetSignaturePin(const char* pszPin) override;
  bool bExecute_BTU(const char* pszServiceName, const char* pszScope, const char* pszMsgName,
                    const char* pszMsgVersion, const char* pszMsgVariant, const char* pszMsgFormat,
                    const char* pszServiceOption, const SSystemTime* pStart, const SSystemTime* pEnd,
                    CHostVariant* pResult) override;
  bool bExecute_PUB(CHostVariant* pNewSignatureCertificate, bool bCertificate,
                    CHostVariant* pResult) override;
  ~CEBICS() override;
  bool bExecute_BTUFile(const char* pszServiceName, const char* pszScope, const char* pszServiceOption,
                        const char* pszMsgName, const char* pszMsgVersion, const char* pszMsgVariant,
                        const char* pszMsgFormat, const char* pszFileName, const CHostVariant* pData,
                        CHostVariant* pResult) override;
  bool bExecute_FULData(const char* pszFileFormat, const char* pszCountryCode, const CHostVariant* pData,
                        const char* pszOrderType, CHostVariant* pResult) override;
  bool bExecute_Upload(const char* pszOrderType, const char* pszOrderAttribute, const char* pszOrderParamsXml,
                       const CHostVariant* pData, CHostVariant* pResult) override;
  void SetDataSink(IEBICSDataSink* pSink) override { m_pSink = pSink; }
  std::string sGetLastWarning() override { return m_sLastWarning; }

  // --- Protocol version switches ------------------------------------------------
  const std::string& sVersion() const { return m_sVersion; }
  const std::string& sSignatureVersion() const { return m_sSignatureVersion; }
  bool bVersionAtLeastH005() const;
  bool bVersionAtMostH003() const;
  // The EBICS namespace of the version (H003 has its web namespace).
  std::string sNamespace() const;
  std::string sSignatureNamespace() const;

  // --- Pieces the transactions assemble (public for the tests) -----------------
  // Key digest of a loaded key in "base64" or "hex"; empty on failure.
  std::string sKeyDigest(const SKeyPair& key, std::string_view sEncoding, bool bCertificateDigest) const;
  // Request documents; the builder saves "OrderDetails" and "body".
  void BuildInitialisation(NXml::CXmlDocument& doc, const char* pszNumSegments);
  void BuildNoPubKeyDigests(NXml::CXmlDocument& doc);
  void BuildUnsecured(NXml::CXmlDocument& doc, const std::string& sSecurityMedium);
  void AddOrderDetails(NXml::CXmlDocument& doc, const std::string& sOrderType, const std::string& sAttribute);
  void BuildTransfer(NXml::CXmlDocument& doc, const std::string& sTransactionId, std::uint32_t nSegment,
                     bool bLastSegment, const std::string* pOrderData);
  // ReceiptCode 0 acknowledges the data; 1 tells the bank they were not usable.
  void BuildReceipt(NXml::CXmlDocument& doc, const std::string& sTransactionId, bool bPositive = true);
  void BuildHev(NXml::CXmlDocument& doc);
  // Order data documents (UTF-8 text); empty with an error in vResult on failure.
  std::string sSignaturePubKeyOrderData(NCrypto::CCertificate& cert, bool bCertificate,
                                        CHostVariant& vResult);
  std::string sHIARequestOrderData(bool bCertificate, CHostVariant& vResult);
  std::string sUserSignatureData(const std::string& sOrderData, const std::string& sUserId,
                                 CHostVariant& vResult);
  // The A005 signature of order data (CR, LF and Ctrl-Z left out of the hash), base64.
  std::string _sSignData(const std::string& sData, CHostVariant& vResult);
  // The H005 DataDigest: base64 of the hash the A005 signature covers.
  std::string sDataDigest(const std::string& sOrderData) const;
  // Test seam: the time written into Timestamp and TimeStamp ("" = now).
  void SetFixedTimestampForTesting(std::string s) { m_sFixedTimestamp = std::move(s); }
  void SetSegmentSizeForTesting(std::size_t n) { m_nUploadSegment = n; }
  // Test seam: sees every request body as it is posted.
  void SetPostObserverForTesting(std::function<void(const std::string&)> fn) {
    m_fnPostObserver = std::move(fn);
  }

  // Parses the answer into doc and checks the return code of the named
  // element, or of header/mutable then body when pszElement is null.
  bool _bReturnCodeOk(const std::string& sResponse, const char* pszElement, NXml::CXmlDocument& doc,
                      long& nCode, CHostVariant& vResult);

  // Loading (done once each).
  NCrypto::CCertificate* __pLoadCertSignature(CHostVariant& vResult);
  bool _bLoadCertificat(bool bEncryption, CHostVariant& vResult);
  bool bLoadBankKeys(CHostVariant& vResult);
  bool bLoadAllKeys(CHostVariant& vResult);

 private:
  // Keys (ebicskeys.cpp).
  bool __stLoadCertificat(CHostVariant& vValue, SKeyPair& pair, CHostVariant& vResult);
  bool bLoadByThumbprint(const std::string& sThumbprint, SKeyPair& pair);
  bool bLoadBankKey(CHostVariant& vValue, SKeyPair& pair, bool& bDone, bool bRequired, CHostVariant& vResult);
  const SKeyPair* pKeyBySelector(std::uint32_t nSelector);
  std::string sPkcs12Password() const;
  // Bank key files (ebicsbankkeys.cpp).
  bool bCheckHostIdForFiles(CHostVariant& vResult) const;
  std::string sBankKeyFileName(const char* pszKeyVersion) const;
  bool bCheckExpectedBankDigest(const SKeyPair& key, const char* pszKeyVersion, CHostVariant& vResult);

  // Documents (ebicsdocuments.cpp, ebicsorderdata.cpp).
  void StartDocument(NXml::CXmlDocument& doc, bool bNoLineBreaks, bool bDeclarationLineBreak = true);
  void StartTransactionRequest(NXml::CXmlDocument& doc, const std::string& sTransactionId,
                               const char* pszPhase);
  void AddRootAttributes(NXml::CXmlDocument& doc, const char* pszRoot, const char* pszSchemaStem);
  std::string sTimestamp() const;
  bool __bAddX509Data(NXml::CXmlDocument& doc, const SKeyPair& key, int nSelection, CHostVariant& vResult);
  std::string sUserSignatureDocument(const std::string& sSignature, const std::string& sUserId);
  // The signature certificate's private key in rsa; then the A005 signature
  // of a hash taken over the order data block by block.
  bool _bSigningKey(NCrypto::CRsa& rsa, CHostVariant& vResult);
  std::string _sSignDigest(NCrypto::CRsa& rsa, const std::string& sSignedDigest, CHostVariant& vResult);

  // Cipher and signatures (ebicscipher.cpp, ebicssignature.cpp).
  bool _bDeflateEncodeOrderData(const std::string& sKey, const std::string& sData,
                                std::string* pTransactionKey, std::string& sOut, CHostVariant& vResult);
  // The bank's E002 key in rsa (an error when the bank has none).
  bool _bBankEncryptionKey(NCrypto::CRsa& rsa, CHostVariant& vResult);
  // AES of compressed order data, base64; sCompressed is emptied on the way.
  bool _bEncryptCompressed(const std::string& sKey, std::string& sCompressed, std::string& sOut,
                           CHostVariant& vResult);
  bool _bDecodeInflateOrderData(const std::string& sTransactionKey, const std::string& sOrderData,
                                std::string& sOut, CHostVariant& vResult);
  bool _bGetOrderData(NXml::CXmlDocument& response, const SResponseView& view, const std::string& sOrderData,
                      std::string& sOut, CHostVariant& vResult);
  bool _bGetXMLOrderData(const std::string& sText, NXml::CXmlDocument& out, CHostVariant& vResult);
  std::string _sSignXML(const std::string& sDocumentUtf8, const std::string& sRoot, CHostVariant& vResult);
  bool _bVerifXMLSigned(const std::string& sResponse, CHostVariant& vResult);
  std::uint64_t nMaxOrderData() const;

  // Return codes (ebicsreturncode.cpp): the parse and the check of _bReturnCodeOk, apart.
  bool _bParseResponse(const std::string& sResponse, NXml::CXmlDocument& doc, CHostVariant& vResult);
  bool _bCheckReturnCodes(NXml::CXmlDocument& doc, const char* pszElement, long& nCode,
                          CHostVariant& vResult);
  bool __bReturnCodeOk(NXml::CXmlDocument& doc, const char* pszElement, long& nCode, bool& bDone,
                       CHostVariant& vResult);

  // Transport and exchanges (ebicspost.cpp, ebicstransactions.cpp).
  std::string __sPost(const std::string& sBodyUtf8, CHostVariant& vResult);
  bool _bSignedExchange(NXml::CXmlDocument& request, bool bVerify, NXml::CXmlDocument& response,
                        SResponseView& view, long& nCode, CHostVariant& vResult);
  bool _bUnsignedKeyExchange(NXml::CXmlDocument& request, CHostVariant& vResult);
  bool _bDownloadTransaction(NXml::CXmlDocument& response, SResponseView view, bool bXml,
                             CHostVariant& vResult);
  bool bStartDownload(NXml::CXmlDocument& request, const std::string& sOrderType,
                      const std::string& sAttribute, CHostVariant& vResult);
  bool _bDownloadOrder(NXml::CXmlDocument& request, bool bXml, CHostVariant& vResult);
  bool _bExecute_StandardOrder(const char* pszOrderType, NXml::CXmlDocument& out, bool& bNoData,
                               CHostVariant& vResult);
  bool _bKeyManagementOrder(bool bIni, bool bCertificate, CHostVariant& vResult);
  bool bReadHpbKey(NXml::CXmlDocument& data, const char* pszInfo, const char* pszVersionTag,
                   const char* pszExpected, std::string& sCert, std::string& sKeyValue);
  bool bInstallHpbKey(const std::string& sCert, const std::string& sKeyValue, const char* pszKeyVersion,
                      SKeyPair& pair, CHostVariant& vValue, int nPosCert, int nPosKey, CHostVariant& vResult);

  // Uploads (ebicsupload.cpp).
  struct SUpload;
  bool _bUpload(SUpload& up, CHostVariant& vResult);
  bool _bUploadSegments(const std::string& sOrderData, std::size_t nCount, const std::string& sTransactionId,
                        CHostVariant& vResult);
  // One pass over the order data: the hash the signature covers and, unless
  // bCompress is false, the compressed bytes.
  bool _bDigestAndCompress(COrderDataBlocks& data, bool bCompress, std::string& sSignedDigest,
                           std::string& sCompressed, CHostVariant& vResult);
  bool bFulUpload(const char* pszFileFormat, const char* pszCountryCode, COrderDataBlocks& data,
                  const char* pszOrderType, CHostVariant& vResult);
  // H003 numbers its orders (ebicsorderid.cpp): the next OrderID of this
  // host and partner, kept in a file beside the bank keys.
  bool bNextOrderId(std::string& sOrderId, CHostVariant& vResult);
  std::string sOrderIdFolder() const;
  // Bank key files (ebicsbankkeys.cpp): a pair left half replaced by an
  // interrupted save is completed before it is read.
  bool bCompletePendingKeyPair(const std::string& sDirectory, std::string& sReason) const;

  std::atomic<std::uint32_t> m_nRef{0};
  IHostObject* m_pHost;
  std::string m_sVersion = "H004";
  std::string m_sSignatureVersion = "S001";
  std::u16string m_wsUrl;
  std::string m_sHostId, m_sPartnerId, m_sUserId;
  std::string m_sSecurityMedium = "0000";
  std::string m_sSignatureThumbprint;
  CHostVariant m_vSignatureCert;
  SKeyPair m_signatureCert;  // always a certificate once loaded
  std::string m_sSignaturePin;
  std::string m_sAuthThumbprint;
  CHostVariant m_vAuthCert;
  SKeyPair m_authCert;
  std::string m_sEncThumbprint;
  CHostVariant m_vEncCert;
  SKeyPair m_encCert;
  bool m_bEncLoaded = false;  // the encryption certificate is optional: loaded, or known absent
  CHostVariant m_vBankAuthKey, m_vBankEncKey;
  SKeyPair m_bankAuth, m_bankEnc;
  bool m_bBankEncLoaded = false;
  std::string m_sFixedTimestamp;
  std::size_t m_nUploadSegment = 1048576;
  std::function<void(const std::string&)> m_fnPostObserver;
  IEBICSDataSink* m_pSink = nullptr;
  std::string m_sLastWarning;
  std::string m_sKeyDirectory;    // as given to LoadBankKeys
  std::string m_sOrderId;         // H003: the OrderID of the upload being built
  bool m_bAnswerUnknown = false;  // the last signed exchange was posted but got no trusted answer
};

}  // namespace NEbics

using NEbics::CEBICS;
