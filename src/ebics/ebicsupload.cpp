// Upload orders: FUL (and BTU under EBICS 3.0), PUB and SPR. The order data
// travel signed (A005), compressed and encrypted, in segments of 1 MiB of
// base64 text; a bank that lost track answers 061101 and names a segment to
// resume from.
#include <cstdlib>
#include <functional>

#include "crypto/random.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicsdocbuild.h"
#include "ebics/ebicserrors.h"
#include "ebics/ebicsresponse.h"
#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"

namespace NEbics {

using NXml::CXmlDocument;

namespace {

constexpr long kRecoverySync = 61101;
constexpr int kMaxResumptions = 2;

std::string sText(const char* psz) { return psz ? psz : ""; }

bool bStartsWithNoCase(const std::string& s, const char* pszPrefix) {
  std::string sPrefix = pszPrefix;
  return s.size() >= sPrefix.size() &&
         NText::EqualsNoCase(std::string_view(s).substr(0, sPrefix.size()), sPrefix);
}

// pain.* files travel in UTF-8 on one line: the bank's parser and the
// signature see the same bytes whatever line ends the host used. The host's
// text is read in place, as it may be a file of some hundred megabytes.
std::string sPreparedOrderData(const char* pszData, bool bPain) {
  std::string_view sData = pszData ? pszData : "";
  if (!bPain) return std::string(sData);
  return NText::AnsiToUtf8Dropping(sData, "\r\n\t");
}

}  // namespace

// After 061101 naming segment n, the upload continues with index n - 1 (the
// named segment is sent again); -1 when n names no segment of this upload.
long nResumeIndex(long nNamedSegment, std::size_t nCount) {
  if (nNamedSegment < 1 || static_cast<std::size_t>(nNamedSegment) > nCount) return -1;
  return nNamedSegment - 1;
}

struct CEBICS::SUpload {
  std::string sOrderType, sAttribute;
  std::function<void(CXmlDocument&)> addParams;  // at the OrderDetails position
  std::string sOrderData;                        // the data signed (and sent unless bSignatureOnly)
  std::string sSignerUserId;
  bool bSignatureOnly = false;  // SPR: no OrderData, no segments
  bool bFixedOneSegment = false;
};

bool CEBICS::_bUpload(SUpload& up, CHostVariant& vResult) {
  std::string sUserSignature = sUserSignatureData(up.sOrderData, up.sSignerUserId, vResult);
  if (sUserSignature.empty()) return false;
  std::string sKey = NCrypto::sRandom16();
  std::string sTransactionKey, sSignatureData, sOrderData;
  bool bOk =
      _bDeflateEncodeOrderData(sKey, sUserSignature, &sTransactionKey, sSignatureData, vResult) &&
      (up.bSignatureOnly || _bDeflateEncodeOrderData(sKey, up.sOrderData, nullptr, sOrderData, vResult));
  std::fill(sKey.begin(), sKey.end(), '\0');
  if (!bOk) return false;
  std::size_t nCount = up.bSignatureOnly     ? 0
                       : up.bFixedOneSegment ? 1
                                             : (sOrderData.size() + m_nUploadSegment - 1) / m_nUploadSegment;
  CXmlDocument request;
  BuildInitialisation(request, std::to_string(nCount).c_str());
  AddOrderDetails(request, up.sOrderType, up.sAttribute);
  up.addParams(request);
  request.RestorePosition("body");
  Enter(request, "DataTransfer");
  Enter(request, "DataEncryptionInfo");
  request.SetAttribute(request.nGetMainPos(), "authenticate", "true");
  Child(request, "EncryptionPubKeyDigest", sKeyDigest(m_bankEnc, "base64", false));
  request.SetAttribute(request.nGetChildPos(), "Version", "E002");
  request.SetAttribute(request.nGetChildPos(), "Algorithm", kSha256Algorithm);
  Child(request, "TransactionKey", sTransactionKey);
  Leave(request);
  Child(request, "SignatureData", sSignatureData);
  request.SetAttribute(request.nGetChildPos(), "authenticate", "true");
  if (bVersionAtLeastH005()) {
    Child(request, "DataDigest", sDataDigest(up.sOrderData));
    request.SetAttribute(request.nGetChildPos(), "SignatureVersion", "A005");
  }
  // Only the encrypted form travels from here on.
  std::string().swap(up.sOrderData);
  CXmlDocument response;
  SResponseView view;
  long nCode = 0;
  if (!_bSignedExchange(request, true, response, view, nCode, vResult)) return false;
  bool bDuplicate = false;
  std::string sTransactionId = sUniqueChildText(response, view.iStatic, "TransactionID", bDuplicate);
  if (nCount > 0 && !_bUploadSegments(sOrderData, nCount, sTransactionId, vResult)) return false;
  if (up.bSignatureOnly)
    vResult.SetBool(true);
  else
    vResult.SetText(sTransactionId);
  return true;
}

bool CEBICS::_bUploadSegments(const std::string& sOrderData, std::size_t nCount,
                              const std::string& sTransactionId, CHostVariant& vResult) {
  int nResumptions = 0;
  for (std::size_t i = 0; i < nCount;) {
    // A single segment (PUB) goes whole, whatever the segment size.
    std::size_t nSize = nCount == 1 ? sOrderData.size() : m_nUploadSegment;
    std::string sSegment = sOrderData.substr(i * nSize, nSize);
    CXmlDocument request, response;
    BuildTransfer(request, sTransactionId, static_cast<std::uint32_t>(i + 1), i + 1 == nCount, &sSegment);
    SResponseView view;
    long nCode = 0;
    if (_bSignedExchange(request, true, response, view, nCode, vResult)) {
      ++i;
      NHostBridge::ReportProgress("upload", i, nCount);
      continue;
    }
    if (nCode != kRecoverySync || nResumptions >= kMaxResumptions) return false;
    bool bDuplicate = false;
    std::string sNamed = sUniqueChildText(response, view.iMutable, "SegmentNumber", bDuplicate);
    long nIndex = nResumeIndex(std::atol(sNamed.c_str()), nCount);
    if (nIndex < 0) return false;
    i = static_cast<std::size_t>(nIndex);
    ++nResumptions;
  }
  return true;
}

bool CEBICS::bExecute_FUL(const char* pszFileFormat, const char* pszCountryCode, const char* pszData,
                          const char* pszOrderType, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (bVersionAtLeastH005()) {
    vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgFulNeedsBtu));
    return false;
  }
  if (!__pLoadCertSignature(vResult) || !bLoadAllKeys(vResult)) return false;
  std::string sFormat = sText(pszFileFormat);
  std::string sCountry = sText(pszCountryCode);
  SUpload up;
  up.sOrderType = sText(pszOrderType).empty() ? "FUL" : sText(pszOrderType);
  up.sAttribute = "OZHNN";
  up.sOrderData = sPreparedOrderData(pszData, bStartsWithNoCase(sFormat, "pain."));
  up.sSignerUserId = m_sUserId;
  up.addParams = [&](CXmlDocument& doc) {
    Enter(doc, "FULOrderParams");
    Child(doc, "FileFormat", sFormat);
    if (!sCountry.empty()) doc.SetAttribute(doc.nGetChildPos(), "CountryCode", sCountry);
    Leave(doc);
  };
  return _bUpload(up, vResult);
}

bool CEBICS::bExecute_BTU(const char*, const char*, const char*, const char*, const char*, const char*,
                          const char*, const SSystemTime*, const SSystemTime*, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (!__pLoadCertSignature(vResult)) return false;
  bLoadAllKeys(vResult);
  return false;  // this slot sends nothing; bExecute_BTUFile uploads
}

bool CEBICS::bExecute_BTUFile(const char* pszServiceName, const char* pszScope, const char* pszServiceOption,
                              const char* pszMsgName, const char* pszMsgVersion, const char* pszMsgVariant,
                              const char* pszMsgFormat, const char* pszFileName, const char* pszData,
                              CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (!bVersionAtLeastH005()) {
    vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBadVersion, m_sVersion.c_str()));
    return false;
  }
  if (!__pLoadCertSignature(vResult) || !bLoadAllKeys(vResult)) return false;
  std::string sFileName = sText(pszFileName);
  SUpload up;
  up.sOrderType = "BTU";
  up.sOrderData = sPreparedOrderData(pszData, bStartsWithNoCase(sText(pszMsgName), "pain."));
  up.sSignerUserId = m_sUserId;
  up.addParams = [&](CXmlDocument& doc) {
    Enter(doc, "BTUOrderParams");
    if (!sFileName.empty()) doc.SetAttribute(doc.nGetMainPos(), "fileName", sFileName);
    AddBtfService(doc, pszServiceName, pszScope, pszServiceOption, pszMsgName, pszMsgVersion, pszMsgVariant,
                  pszMsgFormat);
    Child(doc, "SignatureFlag");
    Leave(doc);
  };
  return _bUpload(up, vResult);
}

bool CEBICS::bExecute_PUB(CHostVariant* pNewSignatureCertificate, bool bCertificate, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (!__pLoadCertSignature(vResult) || !bLoadAllKeys(vResult)) return false;
  CHostVariant vNew;
  if (pNewSignatureCertificate) vNew = *pNewSignatureCertificate;
  bool bWasText = vNew.bIsTextForm();
  std::string sThumbprint = bWasText ? vNew.pszText() : "";
  SKeyPair pair;
  CHostVariant vStep;
  if (vNew.bIsEmpty() || !__stLoadCertificat(vNew, pair, vStep) || !pair.bIsCertificate) {
    if (!bWasText || !bLoadByThumbprint(sThumbprint, pair)) {
      if (vStep.bIsEmpty())
        SetToolkitError(vStep, kMsgBadSignatureKey, "", "CEBICS::__pLoadCertSignature", 180);
      vResult = vStep;
      return false;
    }
  }
  SUpload up;
  up.sOrderType = "PUB";
  up.sAttribute = "OZHNN";
  up.sOrderData = sSignaturePubKeyOrderData(*pair.pCertificate, bCertificate, vResult);
  pair.Reset();
  if (up.sOrderData.empty()) return false;
  up.sSignerUserId = m_sUserId;
  up.bFixedOneSegment = true;
  up.addParams = [](CXmlDocument& doc) { Child(doc, "StandardOrderParams"); };
  return _bUpload(up, vResult);
}

bool CEBICS::bExecute_SPR(const char* pszSignatureUserId, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (!__pLoadCertSignature(vResult) || !bLoadAllKeys(vResult)) return false;
  SUpload up;
  up.sOrderType = "SPR";
  up.sAttribute = "UZHNN";
  up.sOrderData.assign(1, ' ');  // SPR signs a single space
  up.sSignerUserId = sText(pszSignatureUserId);
  up.bSignatureOnly = true;
  up.addParams = [](CXmlDocument& doc) { Child(doc, "StandardOrderParams"); };
  return _bUpload(up, vResult);
}

}  // namespace NEbics
