// Exchanges with the bank: the signed exchange every order uses, the
// unsigned key-management orders (HEV, INI, HIA) and HPB.
#include "crypto/compress.h"
#include "crypto/rsa.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicsdocbuild.h"
#include "ebics/ebicserrors.h"
#include "ebics/ebicsresponse.h"
#include "foundation/codepage.h"

namespace NEbics {
namespace {

using NXml::CXmlDocument;

constexpr const char* kFnHpb = "CEBICS::bExecute_HPB";
constexpr const char* kFnReturnCodeOk = "CEBICS::_bReturnCodeOk";

std::string sDocumentUtf8(const CXmlDocument& doc) {
  std::string s;
  doc.GetDocument(s);
  return s;
}

// header, body/ReturnCode and body/DataTransfer/DataEncryptionInfo carry
// authenticate="true" whenever they are present.
bool bSignedPlacesCovered(CXmlDocument& doc, const SResponseView& view) {
  if (!bHasAuthenticate(doc, view.iHeader)) return false;
  if (!view.iBody) return true;
  bool bDuplicate = false;
  std::uint32_t iCode = nUniqueChild(doc, view.iBody, "ReturnCode", bDuplicate);
  std::uint32_t iTransfer = nUniqueChild(doc, view.iBody, "DataTransfer", bDuplicate);
  std::uint32_t iInfo = iTransfer ? nUniqueChild(doc, iTransfer, "DataEncryptionInfo", bDuplicate) : 0;
  return !bDuplicate && (!iCode || bHasAuthenticate(doc, iCode)) && (!iInfo || bHasAuthenticate(doc, iInfo));
}

}  // namespace

// Signs, posts and checks one request; nCode holds the code that was read, or 0 when none was.
// m_bAnswerUnknown tells callers whether the bank may have acted without a readable answer: it is
// false when nothing was sent, and true from the post until a return code is read.
bool CEBICS::_bSignedExchange(CXmlDocument& request, bool bVerify, CXmlDocument& response,
                              SResponseView& view, long& nCode, CHostVariant& vResult) {
  nCode = 0;
  // Cleared before signing, because a signing failure means nothing reached the bank.
  m_bAnswerUnknown = false;
  std::string sRoot = request.GetTagName(nRootElement(request));
  std::string sSigned = _sSignXML(sDocumentUtf8(request), sRoot, vResult);
  if (sSigned.empty()) return false;
  // Set just before posting, because from here on the bank may have received the order.
  m_bAnswerUnknown = true;
  std::string sResponse = __sPost(sSigned, vResult);
  if (sResponse.empty()) return false;
  // Not an EBICS answer at all (a maintenance page, half a document): a format error.
  if (!_bParseResponse(sResponse, response, vResult)) return false;
  if (!bReadResponseView(response, view)) {
    SetFormatError(vResult, kFnReturnCodeOk);
    return false;
  }
  // The signature comes before the return codes: an unsigned "no data"
  // (090005) or "resume from" (061101) would otherwise steer the order.
  bool bVerified = bVerify && m_bankAuth.bLoaded();
  if (bVerified && !_bVerifXMLSigned(sResponse, vResult)) return false;
  // The values read later must lie inside what the signature covers.
  if (bVerified && !bSignedPlacesCovered(response, view)) {
    SetFormatError(vResult, "CEBICS::_bVerifXMLSigned");
    return false;
  }
  long nRead = 0;
  bool bCodeOk = _bCheckReturnCodes(response, nullptr, nRead, vResult);
  nCode = nRead;
  // A parsed answer whose signature held (or needs none) tells what the bank did.
  if (nRead != 0 || bCodeOk) m_bAnswerUnknown = false;
  return bCodeOk;
}

// Posts an unsigned request and checks the mutable code, then the body code; the parsed response
// is thrown away.
bool CEBICS::_bUnsignedKeyExchange(CXmlDocument& request, CHostVariant& vResult) {
  m_sLastWarning.clear();
  std::string sResponse = __sPost(sDocumentUtf8(request), vResult);
  if (sResponse.empty()) return false;
  CXmlDocument response;
  long nCode = 0;
  return _bReturnCodeOk(sResponse, nullptr, response, nCode, vResult);
}

// Fetches the supported versions, checking SystemReturnCode. With bRaw, the whole answer goes back
// as ANSI text. Otherwise the result is a list of [ProtocolVersion, text] pairs, one per
// VersionNumber child of the root in document order; other children are skipped, and repeated
// VersionNumber elements are all kept.
bool CEBICS::bExecute_HEV(bool bRaw, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  m_sLastWarning.clear();
  CXmlDocument request;
  BuildHev(request);
  std::string sResponse = __sPost(sDocumentUtf8(request), vResult);
  if (sResponse.empty()) return false;
  CXmlDocument response;
  long nCode = 0;
  if (!_bReturnCodeOk(sResponse, "SystemReturnCode", response, nCode, vResult)) return false;
  if (bRaw) {
    vResult.SetText(NText::Utf8ToAnsi(sResponse));
    return true;
  }
  std::vector<CHostVariant> aPairs;
  std::uint32_t iRoot = nRootElement(response);
  for (std::uint32_t i = response.nGetFirstChild(iRoot); i; i = response.nGetNextSibling(i)) {
    if (response.GetTagName(i, true) != "VersionNumber") continue;
    std::vector<CHostVariant> aPair;
    aPair.emplace_back(response.GetAttribute(i, "ProtocolVersion"));
    aPair.emplace_back(response.GetData(i));
    aPairs.emplace_back();
    aPairs.back().SetList(std::move(aPair));
  }
  vResult.SetList(std::move(aPairs));
  return true;
}

// INI sends order data built from the signature certificate, and HIA order data built after both
// certificates are loaded. Either is compressed to base64 and placed at
// body/DataTransfer/OrderData of an unsecured request.
bool CEBICS::_bKeyManagementOrder(bool bIni, bool bCertificate, CHostVariant& vResult) {
  std::string sOrderData;
  if (bIni) {
    NCrypto::CCertificate* pCert = __pLoadCertSignature(vResult);
    if (!pCert) return false;
    sOrderData = sSignaturePubKeyOrderData(*pCert, bCertificate, vResult);
  } else {
    if (!_bLoadCertificat(false, vResult) || !_bLoadCertificat(true, vResult)) return false;
    sOrderData = sHIARequestOrderData(bCertificate, vResult);
  }
  if (sOrderData.empty()) return false;
  NCrypto::CCompressor zip;
  std::string sCompressed;
  if (!zip.bCompressToBase64(sOrderData, sCompressed)) {
    SetToolkitError(vResult, kMsgUnexpected, zip.sLastError(), "CEBICS::_bDeflateEncodeOrderData", 3021);
    return false;
  }
  CXmlDocument request;
  // INI uses the configured security medium, HIA the fixed "0000".
  BuildUnsecured(request, bIni ? m_sSecurityMedium : std::string("0000"));
  AddOrderDetails(request, bIni ? "INI" : "HIA", "DZNNN");
  // Moves back to body after AddOrderDetails, so DataTransfer lands under body.
  request.RestorePosition("body");
  Enter(request, "DataTransfer");
  Child(request, "OrderData", sCompressed);
  return _bUnsignedKeyExchange(request, vResult);
}

bool CEBICS::bExecute_INI(bool bCertificate, CHostVariant* pResult) {
  CHostVariant vLocal;
  return _bKeyManagementOrder(true, bCertificate, pResult ? *pResult : vLocal);
}

bool CEBICS::bExecute_HIA(bool bCertificate, CHostVariant* pResult) {
  CHostVariant vLocal;
  return _bKeyManagementOrder(false, bCertificate, pResult ? *pResult : vLocal);
}

// One key of HPBResponseOrderData: the certificate (base64 DER) or the
// ds:RSAKeyValue fragment, and a check of its version.
bool CEBICS::bReadHpbKey(CXmlDocument& data, const char* pszInfo, const char* pszVersionTag,
                         const char* pszExpected, std::string& sCert, std::string& sKeyValue) {
  bool bDuplicate = false;
  std::uint32_t iInfo = nUniqueChild(data, nRootElement(data), pszInfo, bDuplicate);
  if (!iInfo) return false;
  std::uint32_t iX509 = nUniqueChild(data, iInfo, "X509Data", bDuplicate);
  // The certificate is preferred; the key fragment is read only when no X509Certificate text was
  // found.
  if (iX509) sCert = sUniqueChildText(data, iX509, "X509Certificate", bDuplicate);
  if (sCert.empty()) {
    std::uint32_t iValue = nUniqueChild(data, iInfo, "PubKeyValue", bDuplicate);
    std::uint32_t iRsa = iValue ? nUniqueChild(data, iValue, "RSAKeyValue", bDuplicate) : 0;
    // GetSubDocument copies the RSAKeyValue element as XML text, which bInstallHpbKey later wraps
    // and imports.
    if (iRsa) data.GetSubDocument(sKeyValue, iRsa);
  }
  std::string sVersion = sUniqueChildText(data, iInfo, pszVersionTag, bDuplicate);
  // The version must match exactly and at least one of certificate or key must be present; a
  // repeated element anywhere fails.
  return !bDuplicate && (!sCert.empty() || !sKeyValue.empty()) && sVersion == pszExpected;
}

// Turns one HPB key into pair and into a file value that holds its DER in base64, named after the
// key version. A certificate sets bIsCertificate and pCertificate; otherwise the fragment is
// imported as an RSA key and stored in pPublicKey. nPosCert and nPosKey are only passed on to the
// error.
bool CEBICS::bInstallHpbKey(const std::string& sCert, const std::string& sKeyValue, const char* pszKeyVersion,
                            SKeyPair& pair, CHostVariant& vValue, int nPosCert, int nPosKey,
                            CHostVariant& vResult) {
  std::string sContent;
  if (!sCert.empty()) {
    auto pCert = std::make_unique<NCrypto::CCertificate>();
    if (!pCert->bLoadFromBase64(sCert)) {
      SetToolkitError(vResult, kMsgUnexpected, pCert->sLastError(), kFnHpb, nPosCert);
      return false;
    }
    sContent = pCert->sDerBase64();
    pair.bIsCertificate = true;
    pair.pCertificate = std::move(pCert);
  } else {
    NCrypto::CRsa rsa;
    auto pKey = std::make_unique<NCrypto::CPublicKey>();
    // The fragment is wrapped in an RSAPublicKey element before it is imported.
    if (!rsa.bImportXmlPublicKey("<RSAPublicKey>" + sKeyValue + "</RSAPublicKey>") ||
        !rsa.bExportPublicKey(*pKey)) {
      SetToolkitError(vResult, kMsgUnexpected, rsa.sLastError(), kFnHpb, nPosKey);
      return false;
    }
    sContent = pKey->sDerBase64();
    pair.bIsCertificate = false;
    pair.pPublicKey = std::move(pKey);
  }
  vValue.SetFile(sBankKeyFileName(pszKeyVersion), std::vector<std::uint8_t>(sContent.begin(), sContent.end()),
                 true);
  return true;
}

// Fetches the bank's keys. The exchange is signed but not verified, since the keys that would
// verify it only arrive in its own order data.
bool CEBICS::bExecute_HPB(CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  m_sLastWarning.clear();
  if (!_bLoadCertificat(false, vResult) || !_bLoadCertificat(true, vResult)) return false;
  if (!bCheckHostIdForFiles(vResult)) return false;
  CXmlDocument request, response, data;
  BuildNoPubKeyDigests(request);
  AddOrderDetails(request, "HPB", "DZHNN");
  SResponseView view;
  long nCode = 0;
  if (!_bSignedExchange(request, false, response, view, nCode, vResult)) return false;
  bool bDuplicate = false;
  std::uint32_t iTransfer = view.iBody ? nUniqueChild(response, view.iBody, "DataTransfer", bDuplicate) : 0;
  // A missing body or DataTransfer gives 0, and sUniqueChildText then returns empty text.
  std::string sOrderData = sUniqueChildText(response, iTransfer, "OrderData", bDuplicate);
  std::string sText;
  if (!_bGetOrderData(response, view, sOrderData, sText, vResult) || !_bGetXMLOrderData(sText, data, vResult))
    return false;
  std::string sAuthCert, sAuthKey, sEncCert, sEncKey;
  if (!bReadHpbKey(data, "AuthenticationPubKeyInfo", "AuthenticationVersion", "X002", sAuthCert, sAuthKey) ||
      !bReadHpbKey(data, "EncryptionPubKeyInfo", "EncryptionVersion", "E002", sEncCert, sEncKey)) {
    SetFormatError(vResult, kFnHpb);  // position 1068
    return false;
  }
  // The old bank keys are dropped before the new ones are installed; any failure below resets
  // both, so no mix of old and new keys remains.
  m_bankAuth.Reset();
  m_bankEnc.Reset();
  CHostVariant vAuth, vEnc;
  // The authentication key is installed and checked before the encryption key; any failure stops
  // the chain.
  bool bOk = bInstallHpbKey(sAuthCert, sAuthKey, "X002", m_bankAuth, vAuth, 1101, 1119, vResult) &&
             bInstallHpbKey(sEncCert, sEncKey, "E002", m_bankEnc, vEnc, 1136, 1161, vResult) &&
             bCheckExpectedBankDigest(m_bankAuth, "X002", vResult) &&
             bCheckExpectedBankDigest(m_bankEnc, "E002", vResult);
  if (!bOk) {
    m_bankAuth.Reset();
    m_bankEnc.Reset();
    m_bBankEncLoaded = false;
    return false;
  }
  // The file values are stored only after both keys have passed their checks.
  m_vBankAuthKey = std::move(vAuth);
  m_vBankEncKey = std::move(vEnc);
  m_bBankEncLoaded = true;
  return true;
}

}  // namespace NEbics
