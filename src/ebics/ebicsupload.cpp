// Upload orders: FUL (and BTU under EBICS 3.0), PUB and SPR. The order data
// travel signed (A005), compressed and encrypted, in segments of 1 MiB of
// base64 text; a bank that lost track answers 061101 and names a segment to
// resume from.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "crypto/base64.h"
#include "crypto/random.h"
#include "crypto/rsa.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicsdocbuild.h"
#include "ebics/ebicserrors.h"
#include "ebics/ebicsorderblocks.h"
#include "ebics/ebicsresponse.h"
#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"

namespace NEbics {

using NXml::CXmlDocument;

namespace {

constexpr long kRecoverySync = 61101;
// The number of 061101 resumptions allowed per call of _bUploadSegments; the third one ends the
// upload.
constexpr int kMaxResumptions = 2;

// Null becomes empty text, so the optional C strings from callers can be compared and stored.
std::string sText(const char* psz) { return psz ? psz : ""; }

// A case-insensitive prefix test, so "PAIN." matches "pain." as well.
bool bStartsWithNoCase(const std::string& s, const char* pszPrefix) {
  std::string sPrefix = pszPrefix;
  return s.size() >= sPrefix.size() &&
         NText::EqualsNoCase(std::string_view(s).substr(0, sPrefix.size()), sPrefix);
}

using EPreparation = COrderDataBlocks::EPreparation;

// The data of an upload as bytes: a byte buffer (read where the host keeps
// it), a file value (read when not loaded yet) or a text with its length.
// Pain files in UTF-8 go on one line.
bool bUploadBytes(const CHostVariant* pData, bool bPain, COrderDataBlocks& data, CHostVariant& vResult) {
  if (!pData || pData->bIsEmpty()) {
    SetMessageError(vResult, kMsgNoUploadData);
    return false;
  }
  // Bytes and loaded files are viewed in place without a copy, so the host's buffer must outlive
  // the upload.
  if (pData->bIsBytes() || (pData->bIsFile() && pData->bFileLoaded())) {
    const std::vector<std::uint8_t>& ab = pData->abBytes();
    data.SetView(std::string_view(reinterpret_cast<const char*>(ab.data()), ab.size()), EPreparation::kAsIs);
  } else if (pData->bIsFile()) {
    std::ifstream in(pData->sFileName(), std::ios::binary);
    if (!in) {
      SetMessageError(vResult, kMsgFileError, pData->sFileName(), std::strerror(errno));
      return false;
    }
    // An unloaded file is read whole in binary mode; bad() catches a failing read, while reaching
    // the end is normal.
    std::string sOwned(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
      SetMessageError(vResult, kMsgFileError, pData->sFileName(), std::strerror(errno));
      return false;
    }
    data.SetOwned(std::move(sOwned), EPreparation::kAsIs);
  } else if (pData->bIsTextForm()) {
    data.SetOwned(pData->sText(), EPreparation::kAsIs);
  } else {
    SetMessageError(vResult, kMsgUploadDataForm);
    return false;
  }
  // Checked after loading, so an empty file or empty text fails here just like missing data.
  if (data.nSourceSize() == 0) {
    SetMessageError(vResult, kMsgNoUploadData);
    return false;
  }
  // Pain data get a preparation that ePainBytes chooses from their bytes.
  if (bPain) data.SetPreparation(COrderDataBlocks::ePainBytes(data.sSource()));
  return true;
}

}  // namespace

// After 061101 naming segment n, the upload continues with index n - 1 (the
// named segment is sent again); -1 when n names no segment of this upload.
long nResumeIndex(long nNamedSegment, std::size_t nCount) {
  // With 3 segments, 061101 naming 2 resumes at index 1 and resends segment 2, while naming 0 or 4
  // gives -1. A SegmentNumber that is not a number reaches here as 0 through atol.
  if (nNamedSegment < 1 || static_cast<std::size_t>(nNamedSegment) > nCount) return -1;
  return nNamedSegment - 1;
}

namespace {
void SetMayBeAccepted(CHostVariant& vResult) {
  // Keeps an existing error code, or uses kErrEbics when vResult holds no error, and wraps the
  // current message in the may-be-accepted text.
  std::uint32_t dwCode = vResult.bIsError() ? vResult.dwErrorCode() : kErrEbics;
  vResult.SetError(dwCode, NHostBridge::sMessageText(kMsgMayBeAccepted, vResult.sErrorMessage().c_str()));
}
}  // namespace

// Describes one upload for _bUpload; each entry point fills it, and addParams writes the
// parameters specific to the order type.
struct CEBICS::SUpload {
  std::string sOrderType, sAttribute;
  // At the OrderDetails position; false (with the error) when they cannot be added.
  std::function<bool(CXmlDocument&, CHostVariant&)> addParams;
  COrderDataBlocks data;  // the data signed (and sent unless bSignatureOnly)
  std::string sSignerUserId;
  bool bSignatureOnly = false;  // SPR: no OrderData, no segments
  // For PUB: exactly one segment that carries all the order data.
  bool bFixedOneSegment = false;
};

// Runs a whole upload in order. It checks the keys, digests and compresses the data in one pass,
// signs the digest, and encrypts signature and order data under a fresh 16-byte key. It then sends
// the Initialisation, then the segments. On success vResult holds the TransactionID, or true for
// signature-only orders.
bool CEBICS::_bUpload(SUpload& up, CHostVariant& vResult) {
  m_sLastWarning.clear();
  // Both keys are checked before the pass over the data, however long.
  NCrypto::CRsa signer, bankCheck;
  if (!_bSigningKey(signer, vResult) || !_bBankEncryptionKey(bankCheck, vResult)) return false;
  std::string sSignedDigest, sCompressed;
  // Compression is asked for only when order data will be sent.
  if (!_bDigestAndCompress(up.data, !up.bSignatureOnly, sSignedDigest, sCompressed, vResult)) return false;
  // Only the compressed form is needed from here on.
  up.data.Release();
  std::string sSignature = _sSignDigest(signer, sSignedDigest, vResult);
  if (sSignature.empty()) return false;
  std::string sUserSignature = sUserSignatureDocument(sSignature, up.sSignerUserId);
  std::string sKey = NCrypto::sRandom16();
  std::string sTransactionKey, sSignatureData, sOrderData;
  bool bOk = _bDeflateEncodeOrderData(sKey, sUserSignature, &sTransactionKey, sSignatureData, vResult) &&
             (up.bSignatureOnly || _bEncryptCompressed(sKey, sCompressed, sOrderData, vResult));
  // The random key is zeroed whether or not encryption succeeded.
  std::fill(sKey.begin(), sKey.end(), '\0');
  if (!bOk) return false;
  // Example: with a segment size of 1,048,576 and 2,500,000 characters of order data, (2,500,000 +
  // 1,048,575) / 1,048,576 = 3 segments; SPR sends 0 and PUB 1.
  std::size_t nCount = up.bSignatureOnly     ? 0
                       : up.bFixedOneSegment ? 1
                                             : (sOrderData.size() + m_nUploadSegment - 1) / m_nUploadSegment;
  // H003 banks refuse an OrderID they have seen from this partner.
  if (bVersionAtMostH003() && !bNextOrderId(m_sOrderId, vResult)) return false;
  CXmlDocument request;
  // The segment count is announced in the Initialisation, so it must be known before any segment
  // is sent.
  BuildInitialisation(request, std::to_string(nCount).c_str());
  AddOrderDetails(request, up.sOrderType, up.sAttribute);
  // Cleared once the order details are written, so the next order starts without this ID.
  m_sOrderId.clear();
  if (!up.addParams(request, vResult)) return false;
  request.RestorePosition("body");
  Enter(request, "DataTransfer");
  Enter(request, "DataEncryptionInfo");
  // DataEncryptionInfo and SignatureData are marked authenticate, so our signature covers them.
  request.SetAttribute(request.nGetMainPos(), "authenticate", "true");
  Child(request, "EncryptionPubKeyDigest", sKeyDigest(m_bankEnc, "base64", false));
  // nGetChildPos is the child just added by Child, so these attributes go on
  // EncryptionPubKeyDigest.
  request.SetAttribute(request.nGetChildPos(), "Version", "E002");
  request.SetAttribute(request.nGetChildPos(), "Algorithm", kSha256Algorithm);
  Child(request, "TransactionKey", sTransactionKey);
  Leave(request);
  Child(request, "SignatureData", sSignatureData);
  request.SetAttribute(request.nGetChildPos(), "authenticate", "true");
  // From H005 on, the signed digest also travels, base64 encoded, as DataDigest marked A005.
  if (bVersionAtLeastH005()) {
    Child(request, "DataDigest", NCrypto::sBase64Encode(sSignedDigest));
    request.SetAttribute(request.nGetChildPos(), "SignatureVersion", "A005");
  }
  CXmlDocument response;
  SResponseView view;
  long nCode = 0;
  if (!_bSignedExchange(request, true, response, view, nCode, vResult)) {
    // Without segments the Initialisation is the whole order.
    if (nCount == 0 && m_bAnswerUnknown) SetMayBeAccepted(vResult);
    return false;
  }
  bool bDuplicate = false;
  // The TransactionID comes from header/static and ties the segments to this order; a missing one
  // gives empty text.
  std::string sTransactionId = sUniqueChildText(response, view.iStatic, "TransactionID", bDuplicate);
  if (nCount > 0 && !_bUploadSegments(sOrderData, nCount, sTransactionId, vResult)) return false;
  if (up.bSignatureOnly)
    vResult.SetBool(true);
  else
    vResult.SetText(sTransactionId);
  return true;
}

// Sends segments 1 to nCount in order and moves on only after a verified success. A 061101 answer
// naming a segment moves back to it, at most kMaxResumptions times. Any other failure ends the
// upload with vResult as the exchange left it.
bool CEBICS::_bUploadSegments(const std::string& sOrderData, std::size_t nCount,
                              const std::string& sTransactionId, CHostVariant& vResult) {
  int nResumptions = 0;
  for (std::size_t i = 0; i < nCount;) {
    // A single segment (PUB) goes whole, whatever the segment size.
    std::size_t nSize = nCount == 1 ? sOrderData.size() : m_nUploadSegment;
    // Segment i covers nSize characters from i*nSize; substr shortens the last one to what
    // remains.
    std::string sSegment = sOrderData.substr(i * nSize, nSize);
    CXmlDocument request, response;
    // Segment numbers start at 1, and only the last segment carries the final flag.
    BuildTransfer(request, sTransactionId, static_cast<std::uint32_t>(i + 1), i + 1 == nCount, &sSegment);
    SResponseView view;
    long nCode = 0;
    if (_bSignedExchange(request, true, response, view, nCode, vResult)) {
      ++i;
      NHostBridge::ReportProgress("upload", i, nCount);
      continue;
    }
    // No verified answer to the last segment: the bank may hold the whole order.
    if (i + 1 == nCount && m_bAnswerUnknown) SetMayBeAccepted(vResult);
    // Only 061101 leads to a resumption. Its code was read, so the may-be-accepted text never
    // applies on that path.
    if (nCode != kRecoverySync || nResumptions >= kMaxResumptions) return false;
    bool bDuplicate = false;
    // The named segment is read from header/mutable.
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
  // Only formats that start with "pain.", in any case, get the one-line UTF-8 preparation.
  bool bPain = bStartsWithNoCase(sText(pszFileFormat), "pain.");
  // pain.* files travel in UTF-8 on one line: the bank's parser and the
  // signature see the same bytes whatever line ends the host used. The
  // host's text is read where it lies, as it may be a file of some hundred
  // megabytes.
  COrderDataBlocks data;
  data.SetView(pszData ? pszData : "", bPain ? EPreparation::kPainFromAnsi : EPreparation::kAsIs);
  return bFulUpload(pszFileFormat, pszCountryCode, data, pszOrderType, vResult);
}

bool CEBICS::bExecute_FULData(const char* pszFileFormat, const char* pszCountryCode,
                              const CHostVariant* pData, const char* pszOrderType, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  COrderDataBlocks data;
  if (!bUploadBytes(pData, bStartsWithNoCase(sText(pszFileFormat), "pain."), data, vResult)) return false;
  return bFulUpload(pszFileFormat, pszCountryCode, data, pszOrderType, vResult);
}

// Shared by both FUL entry points. It is refused from H005 on, where BTU takes FUL's place, and
// when the prepared data are empty. An empty order type defaults to FUL.
bool CEBICS::bFulUpload(const char* pszFileFormat, const char* pszCountryCode, COrderDataBlocks& data,
                        const char* pszOrderType, CHostVariant& vResult) {
  if (bVersionAtLeastH005()) {
    vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgFulNeedsBtu));
    return false;
  }
  if (data.bPreparedEmpty()) {
    SetMessageError(vResult, kMsgNoUploadData);
    return false;
  }
  if (!__pLoadCertSignature(vResult) || !bLoadAllKeys(vResult)) return false;
  std::string sFormat = sText(pszFileFormat);
  std::string sCountry = sText(pszCountryCode);
  SUpload up;
  up.sOrderType = sText(pszOrderType).empty() ? "FUL" : sText(pszOrderType);
  up.sAttribute = "OZHNN";
  up.data = std::move(data);
  up.sSignerUserId = m_sUserId;
  // The lambda captures locals by reference; it runs inside _bUpload, before they go out of scope.
  up.addParams = [&](CXmlDocument& doc, CHostVariant&) {
    Enter(doc, "FULOrderParams");
    Child(doc, "FileFormat", sFormat);
    // CountryCode is an attribute of the FileFormat child, added only when it is given.
    if (!sCountry.empty()) doc.SetAttribute(doc.nGetChildPos(), "CountryCode", sCountry);
    Leave(doc);
    return true;
  };
  return _bUpload(up, vResult);
}

// A generic upload of raw bytes with no pain preparation. Order params XML from the caller is
// inserted as a child subdocument, an empty value gives StandardOrderParams, and an empty
// attribute defaults to OZHNN.
bool CEBICS::bExecute_Upload(const char* pszOrderType, const char* pszOrderAttribute,
                             const char* pszOrderParamsXml, const CHostVariant* pData,
                             CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  SUpload up;
  if (!bUploadBytes(pData, false, up.data, vResult)) return false;
  if (!__pLoadCertSignature(vResult) || !bLoadAllKeys(vResult)) return false;
  up.sOrderType = sText(pszOrderType);
  up.sAttribute = sText(pszOrderAttribute).empty() ? "OZHNN" : sText(pszOrderAttribute);
  up.sSignerUserId = m_sUserId;
  std::string sParams = sText(pszOrderParamsXml);
  up.addParams = [&](CXmlDocument& doc, CHostVariant& v) {
    if (sParams.empty()) {
      Child(doc, "StandardOrderParams");
      return true;
    }
    // A fragment that does not parse fails the upload before anything is sent.
    if (doc.AddSubDocument(sParams, NXml::kAddChild)) return true;
    SetToolkitError(v, kMsgUnexpected, doc.sGetError(), "CEBICS::bExecute_Upload", 1990);
    return false;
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

// BTU needs H005 or later. The message name, not a file format, decides the pain preparation, and
// fileName goes on BTUOrderParams only when it is given.
bool CEBICS::bExecute_BTUFile(const char* pszServiceName, const char* pszScope, const char* pszServiceOption,
                              const char* pszMsgName, const char* pszMsgVersion, const char* pszMsgVariant,
                              const char* pszMsgFormat, const char* pszFileName, const CHostVariant* pData,
                              CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (!bVersionAtLeastH005()) {
    vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBadVersion, m_sVersion.c_str()));
    return false;
  }
  SUpload up;
  if (!bUploadBytes(pData, bStartsWithNoCase(sText(pszMsgName), "pain."), up.data, vResult)) return false;
  if (!__pLoadCertSignature(vResult) || !bLoadAllKeys(vResult)) return false;
  std::string sFileName = sText(pszFileName);
  up.sOrderType = "BTU";
  up.sSignerUserId = m_sUserId;
  up.addParams = [&](CXmlDocument& doc, CHostVariant&) {
    Enter(doc, "BTUOrderParams");
    if (!sFileName.empty()) doc.SetAttribute(doc.nGetMainPos(), "fileName", sFileName);
    AddBtfService(doc, pszServiceName, pszScope, pszServiceOption, pszMsgName, pszMsgVersion, pszMsgVariant,
                  pszMsgFormat);
    Child(doc, "SignatureFlag");
    Leave(doc);
    return true;
  };
  return _bUpload(up, vResult);
}

// Sends a new signature certificate. The value is first loaded as a certificate. If that fails or
// yields a bare key, text input is tried again as a thumbprint. When both fail, the load error is
// returned, or a bad-signature-key error if the load left none.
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
  std::string sOrderData = sSignaturePubKeyOrderData(*pair.pCertificate, bCertificate, vResult);
  // The certificate is released once its order data are built; only the text goes on.
  pair.Reset();
  if (sOrderData.empty()) return false;
  up.data.SetOwned(std::move(sOrderData), EPreparation::kAsIs);
  up.sSignerUserId = m_sUserId;
  up.bFixedOneSegment = true;
  up.addParams = [](CXmlDocument& doc, CHostVariant&) {
    Child(doc, "StandardOrderParams");
    return true;
  };
  return _bUpload(up, vResult);
}

// Sends only a signature over a single space, for the given user ID, with no order data and no
// segments; success sets vResult to true.
bool CEBICS::bExecute_SPR(const char* pszSignatureUserId, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (!__pLoadCertSignature(vResult) || !bLoadAllKeys(vResult)) return false;
  SUpload up;
  up.sOrderType = "SPR";
  up.sAttribute = "UZHNN";
  up.data.SetOwned(" ", EPreparation::kAsIs);  // SPR signs a single space
  up.sSignerUserId = sText(pszSignatureUserId);
  up.bSignatureOnly = true;
  up.addParams = [](CXmlDocument& doc, CHostVariant&) {
    Child(doc, "StandardOrderParams");
    return true;
  };
  return _bUpload(up, vResult);
}

}  // namespace NEbics
