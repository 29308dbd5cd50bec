// Download orders: the administrative ones (HPD, HAA, HAC, HTD, HKD), PTK,
// FDL, BTD and any order type by name. The Initialisation answer carries
// segment 1; Transfer requests fetch segments 2 to NumSegments; the joined
// segments are decrypted once with the Initialisation's transaction key.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "ebics/ebicsclient.h"
#include "ebics/ebicsdocbuild.h"
#include "ebics/ebicserrors.h"
#include "ebics/ebicsresponse.h"
#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"

namespace NEbics {
namespace {

using NXml::CXmlDocument;

// _bDownloadOrder and _bExecute_StandardOrder turn this return code into success with an empty
// result.
constexpr long kNoDownloadData = 90005;
// Function names written into the error texts.
constexpr const char* kFnStandardOrder = "CEBICS::_bExecute_StandardOrder";
constexpr const char* kFnGetOrderData = "CEBICS::_bGetOrderData";

// One answer's transfer state as ReadSegment finds it; an empty sPhase marks an answer the caller
// must reject.
struct SSegmentInfo {
  std::string sTransactionId, sPhase;
  std::uint32_t iOrderData = 0;  // read in place when joined (segments are large)
  // Zero when the answer carries no NumSegments.
  long nNumSegments = 0;
  bool bLast = false;
};

SSegmentInfo ReadSegment(CXmlDocument& doc, const SResponseView& view) {
  // All lookups share one bDuplicate flag, so a repeated element anywhere clears sPhase at the end
  // and the caller's phase check fails.
  SSegmentInfo info;
  bool bDuplicate = false;
  info.sTransactionId = sUniqueChildText(doc, view.iStatic, "TransactionID", bDuplicate);
  info.nNumSegments = std::atol(sUniqueChildText(doc, view.iStatic, "NumSegments", bDuplicate).c_str());
  info.sPhase = sUniqueChildText(doc, view.iMutable, "TransactionPhase", bDuplicate);
  std::uint32_t iSegment = view.iMutable ? nUniqueChild(doc, view.iMutable, "SegmentNumber", bDuplicate) : 0;
  // lastSegment counts only as the text true or 1; without a SegmentNumber, bLast stays false.
  std::string sLast = iSegment ? doc.GetAttribute(iSegment, "lastSegment") : "";
  info.bLast = sLast == "true" || sLast == "1";
  std::uint32_t iTransfer = view.iBody ? nUniqueChild(doc, view.iBody, "DataTransfer", bDuplicate) : 0;
  // Stays 0 when either DataTransfer or OrderData is missing.
  info.iOrderData = iTransfer ? nUniqueChild(doc, iTransfer, "OrderData", bDuplicate) : 0;
  if (bDuplicate) info.sPhase.clear();  // read as a malformed answer
  return info;
}

// The test ignores case, and a string shorter than the prefix never matches: "PAIN.001" matches
// "pain." but "pain" does not.
bool bStartsWithNoCase(const std::string& s, const char* pszPrefix) {
  std::string sPrefix = pszPrefix;
  return s.size() >= sPrefix.size() &&
         NText::EqualsNoCase(std::string_view(s).substr(0, sPrefix.size()), sPrefix);
}

// A null pointer or a structure of all zero bytes counts as no date.
bool bHasDate(const SSystemTime* p) {
  if (!p) return false;
  static const SSystemTime kZero{};
  return std::memcmp(p, &kZero, sizeof kZero) != 0;
}

std::string sDate(const SSystemTime* p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p->wYear, p->wMonth, p->wDay);
  return buf;
}

void AddDateRange(CXmlDocument& doc, const SSystemTime* pStart, const SSystemTime* pEnd) {
  // Both ends are needed; with either one missing, no DateRange is written.
  if (!bHasDate(pStart) || !bHasDate(pEnd)) return;
  Enter(doc, "DateRange");
  Child(doc, "Start", sDate(pStart));
  Child(doc, "End", sDate(pEnd));
  Leave(doc);
}

std::string sText(const char* psz) { return psz ? psz : ""; }

}  // namespace

bool CEBICS::_bDownloadTransaction(CXmlDocument& response, SResponseView view, bool bXml,
                                   CHostVariant& vResult) {
  SSegmentInfo seg = ReadSegment(response, view);
  // Only an Initialisation answer can open the transaction. Any other phase, including one cleared
  // by ReadSegment, fails before anything else is sent.
  if (seg.sPhase != "Initialisation") {
    SetFormatError(vResult, kFnGetOrderData);
    return false;
  }
  const std::string sTransactionId = seg.sTransactionId;
  // A missing or non-positive NumSegments counts as one segment, the one this answer carries.
  const long nAnnounced = seg.nNumSegments > 0 ? seg.nNumSegments : 1;
  // Its DataEncryptionInfo decrypts the joined segments; later answers go to a fresh document.
  CXmlDocument initial = std::move(response);
  response = CXmlDocument();
  // Each exchange below refills view for its own answer, but _bGetOrderData needs the positions
  // that belong to initial.
  SResponseView initialView = view;
  std::string sScratch;
  std::string_view svFirst =
      seg.iOrderData ? initial.svGetData(seg.iOrderData, sScratch) : std::string_view();
  // Grows with the segments that arrive: the count the bank announces
  // reserves nothing.
  std::string sCollected(svFirst);
  CHostVariant vOutcome;  // error of the data part; the receipt is sent anyway
  NHostBridge::ReportProgress("download", 1, static_cast<std::uint64_t>(nAnnounced));
  // nSegment counts segments received and starts at 1 for the Initialisation answer. With
  // NumSegments 3, segments 2 and 3 are requested, the second flagged lastSegment="true"; if
  // answer 3 is still not marked last, the next pass sets kMsgTooManySegments. The loop also ends
  // once vOutcome holds an error.
  for (long nSegment = 1; !seg.bLast && vOutcome.bIsEmpty();) {
    if (nSegment >= nAnnounced) {
      vOutcome.SetError(kErrEbics,
                        NHostBridge::sMessageText(kMsgTooManySegments, std::to_string(nAnnounced).c_str()));
      break;
    }
    ++nSegment;
    CXmlDocument request;
    BuildTransfer(request, sTransactionId, static_cast<std::uint32_t>(nSegment), nSegment == nAnnounced,
                  nullptr);
    long nCode = 0;
    // A failed exchange returns at once with its error in vResult, and no receipt is sent.
    if (!_bSignedExchange(request, true, response, view, nCode, vResult)) return false;
    seg = ReadSegment(response, view);
    if (seg.sPhase != "Transfer") {
      SetFormatError(vResult, kFnGetOrderData);
      return false;
    }
    // Segments are joined in their encoded form; decryption waits until all have arrived.
    if (seg.iOrderData) sCollected += response.svGetData(seg.iOrderData, sScratch);
    NHostBridge::ReportProgress("download", static_cast<std::uint64_t>(nSegment),
                                static_cast<std::uint64_t>(nAnnounced));
    // Going over nMaxOrderData sets vOutcome, which ends the loop at its next test and makes the
    // receipt negative.
    if (sCollected.size() > nMaxOrderData())
      vOutcome.SetError(kErrEbics, NHostBridge::sMessageText(kMsgDownloadTooLarge,
                                                             std::to_string(nMaxOrderData()).c_str()));
  }
  std::string sData;
  // The Initialisation answer and its view decrypt the joined text. A failure lands in vOutcome,
  // so the receipt below still goes out.
  if (vOutcome.bIsEmpty()) _bGetOrderData(initial, initialView, sCollected, sData, vOutcome);
  std::string().swap(sCollected);  // the order data is inflated: its encoded form can go
  // The host stores the data before the bank hears they arrived: what it
  // cannot store stays at the bank.
  if (vOutcome.bIsEmpty() && m_pSink) {
    std::string sWhy;
    if (!m_pSink->bTakeOrderData(sData.data(), sData.size(), &sWhy))
      SetMessageError(vOutcome, kMsgDataNotStored, sWhy);
  }
  CXmlDocument receipt, receiptResponse;
  // A negative receipt keeps data we could not use available at the bank.
  BuildReceipt(receipt, sTransactionId, vOutcome.bIsEmpty());
  CHostVariant vReceipt;
  long nCode = 0;
  // The receipt's error goes to vReceipt, so it never replaces an earlier data error.
  bool bReceiptOk = _bSignedExchange(receipt, true, receiptResponse, view, nCode, vReceipt);
  // A data error wins over the receipt's result, and the data are dropped.
  if (!vOutcome.bIsEmpty()) {
    vResult = vOutcome;
    return false;
  }
  // The data were verified and acknowledged: the bank may count them as
  // delivered whatever became of its answer, so they are handed over.
  if (!bReceiptOk)
    m_sLastWarning = NHostBridge::sMessageText(kMsgReceiptUnconfirmed, vReceipt.sErrorMessage().c_str());
  // XML results are converted from UTF-8 to the host's code page; other results are moved out
  // unchanged.
  vResult.SetText(bXml ? NText::Utf8ToAnsi(sData) : std::move(sData));
  return true;
}

bool CEBICS::_bDownloadOrder(CXmlDocument& request, bool bXml, CHostVariant& vResult) {
  CXmlDocument response;
  SResponseView view;
  long nCode = 0;
  // Only kNoDownloadData becomes success, with a cleared result; any other failure keeps the
  // exchange's error.
  if (!_bSignedExchange(request, true, response, view, nCode, vResult)) {
    if (nCode != kNoDownloadData) return false;
    vResult.Clear();
    return true;
  }
  return _bDownloadTransaction(response, view, bXml, vResult);
}

bool CEBICS::_bExecute_StandardOrder(const char* pszOrderType, CXmlDocument& out, bool& bNoData,
                                     CHostVariant& vResult) {
  // Outputs are reset first, so after a failure out is an empty document and bNoData is false.
  bNoData = false;
  out = CXmlDocument();
  CXmlDocument request;
  if (!bStartDownload(request, pszOrderType, "DZHNN", vResult)) return false;
  // Goes inside OrderDetails, where bStartDownload leaves the cursor.
  Child(request, "StandardOrderParams");
  CXmlDocument response;
  SResponseView view;
  long nCode = 0;
  if (!_bSignedExchange(request, true, response, view, nCode, vResult)) {
    if (nCode != kNoDownloadData) return false;
    vResult.Clear();
    bNoData = true;
    return true;
  }
  // With bXml false the text stays UTF-8, matching the code page used to parse it below.
  if (!_bDownloadTransaction(response, view, false, vResult)) return false;
  std::string sText = vResult.sText();
  if (!out.SetDocument(std::string_view(sText), NXml::kCodePageUtf8)) {
    SetFormatError(vResult, kFnStandardOrder);  // position 2104
    return false;
  }
  return true;
}

namespace {

// HPD as pairs: the children of ProtocolParams/Version, then each later
// element of ProtocolParams that carries "supported".
void HpdPairs(CXmlDocument& doc, std::vector<CHostVariant>& aPairs) {
  // Each pair becomes a two-element list appended to aPairs.
  auto addPair = [&aPairs](CHostVariant a, CHostVariant b) {
    std::vector<CHostVariant> aPair;
    aPair.push_back(std::move(a));
    aPair.push_back(std::move(b));
    aPairs.emplace_back();
    aPairs.back().SetList(std::move(aPair));
  };
  bool bDuplicate = false;
  std::uint32_t iParams = nUniqueChild(doc, nRootElement(doc), "ProtocolParams", bDuplicate);
  std::uint32_t iVersion = iParams ? nUniqueChild(doc, iParams, "Version", bDuplicate) : 0;
  // Without ProtocolParams/Version, the list stays empty.
  if (!iVersion) return;
  for (std::uint32_t i = doc.nGetFirstChild(iVersion); i; i = doc.nGetNextSibling(i))
    addPair(CHostVariant(doc.GetTagName(i, true)), CHostVariant(doc.GetData(i)));
  // Only elements after Version are read. One without a supported attribute is skipped, and the
  // flag is true only for the exact text true.
  for (std::uint32_t i = doc.nGetNextSibling(iVersion); i; i = doc.nGetNextSibling(i)) {
    std::string sSupported;
    if (!doc.GetAttribute(i, "supported", sSupported)) continue;
    CHostVariant vFlag;
    vFlag.SetBool(sSupported == "true");
    addPair(CHostVariant(doc.GetTagName(i)), std::move(vFlag));
  }
}

}  // namespace

bool CEBICS::bExecute_HPD(bool bRaw, CHostVariant* pResult) {
  CHostVariant vLocal;
  // With a null pResult, the result goes to a local and is dropped; the return value still reports
  // the outcome.
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  CXmlDocument doc;
  bool bNoData = false;
  if (!_bExecute_StandardOrder("HPD", doc, bNoData, vResult)) return false;
  // No data at the bank leaves the cleared result and counts as success.
  if (bNoData) return true;
  if (bRaw) {
    vResult.SetText(doc.sGetText());
    return true;
  }
  std::vector<CHostVariant> aPairs;
  HpdPairs(doc, aPairs);
  vResult.SetList(std::move(aPairs));
  return true;
}

namespace {
// Runs the order through the member pointer and returns the document's text; when there is no
// data, the result stays cleared.
bool bDocumentOrder(CEBICS& client, bool (CEBICS::*pfn)(const char*, CXmlDocument&, bool&, CHostVariant&),
                    const char* pszType, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  CXmlDocument doc;
  bool bNoData = false;
  if (!(client.*pfn)(pszType, doc, bNoData, vResult)) return false;
  if (!bNoData) vResult.SetText(doc.sGetText());
  return true;
}
}  // namespace

bool CEBICS::bExecute_HAC(bool, CHostVariant* pResult) {
  return bDocumentOrder(*this, &CEBICS::_bExecute_StandardOrder, "HAC", pResult);
}
bool CEBICS::bExecute_HAA(bool, CHostVariant* pResult) {
  return bDocumentOrder(*this, &CEBICS::_bExecute_StandardOrder, "HAA", pResult);
}
bool CEBICS::bExecute_HTD(bool, CHostVariant* pResult) {
  return bDocumentOrder(*this, &CEBICS::_bExecute_StandardOrder, "HTD", pResult);
}
bool CEBICS::bExecute_HKD(bool, CHostVariant* pResult) {
  return bDocumentOrder(*this, &CEBICS::_bExecute_StandardOrder, "HKD", pResult);
}

// Every download starts alike: the keys, then an Initialisation request with its OrderDetails.
bool CEBICS::bStartDownload(CXmlDocument& request, const std::string& sOrderType,
                            const std::string& sAttribute, CHostVariant& vResult) {
  // Each download clears the previous warning and loads all keys before the request is built.
  m_sLastWarning.clear();
  if (!bLoadAllKeys(vResult)) return false;
  BuildInitialisation(request, nullptr);
  AddOrderDetails(request, sOrderType, sAttribute);
  return true;
}

bool CEBICS::bExecute_Download(const char* pszOrderType, const char* pszOrderAttribute,
                               const char* pszOrderParamsXml, const char*, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  std::string sAttribute = sText(pszOrderAttribute);
  std::string sParams = sText(pszOrderParamsXml);
  CXmlDocument request;
  // An empty order attribute falls back to DZHNN.
  if (!bStartDownload(request, sText(pszOrderType), sAttribute.empty() ? "DZHNN" : sAttribute, vResult))
    return false;
  if (sParams.empty()) {
    Child(request, "StandardOrderParams");
  } else if (!request.AddSubDocument(sParams, NXml::kAddChild)) {
    SetToolkitError(vResult, kMsgUnexpected, request.sGetError(), kFnStandardOrder, 1990);
    return false;
  }
  // With bXml false, the result is returned in UTF-8.
  return _bDownloadOrder(request, false, vResult);
}

bool CEBICS::bExecute_PTK(bool, CHostVariant* pResult) {
  return bExecute_Download("PTK", "DZHNN", "", "", pResult);
}

bool CEBICS::bExecute_FDL(const char* pszFileFormat, const char* pszCountryCode, const SSystemTime* pStart,
                          const SSystemTime* pEnd, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  std::string sFormat = sText(pszFileFormat);
  std::string sCountry = sText(pszCountryCode);
  CXmlDocument request;
  if (!bStartDownload(request, "FDL", "DZHNN", vResult)) return false;
  Enter(request, "FDLOrderParams");
  AddDateRange(request, pStart, pEnd);  // the schemas want it before FileFormat
  Child(request, "FileFormat", sFormat);
  // CountryCode goes on FileFormat, and only when it is non-empty.
  if (!sCountry.empty()) request.SetAttribute(request.nGetChildPos(), "CountryCode", sCountry);
  Leave(request);
  // Formats starting with pain., in any case, count as XML and are converted to the host's code
  // page.
  return _bDownloadOrder(request, bStartsWithNoCase(sFormat, "pain."), vResult);
}

void AddBtfService(CXmlDocument& doc, const char* pszServiceName, const char* pszScope,
                   const char* pszServiceOption, const char* pszMsgName, const char* pszMsgVersion,
                   const char* pszMsgVariant, const char* pszMsgFormat) {
  Enter(doc, "Service");
  // ServiceName and MsgName are always written, empty if null; Scope and ServiceOption are written
  // only when set.
  Child(doc, "ServiceName", sText(pszServiceName));
  if (!sText(pszScope).empty()) Child(doc, "Scope", pszScope);
  if (!sText(pszServiceOption).empty()) Child(doc, "ServiceOption", pszServiceOption);
  Child(doc, "MsgName", sText(pszMsgName));
  std::uint32_t iMsg = doc.nGetChildPos();
  // variant, version and format become attributes of MsgName, each only when non-empty.
  if (!sText(pszMsgVariant).empty()) doc.SetAttribute(iMsg, "variant", pszMsgVariant);
  if (!sText(pszMsgVersion).empty()) doc.SetAttribute(iMsg, "version", pszMsgVersion);
  if (!sText(pszMsgFormat).empty()) doc.SetAttribute(iMsg, "format", pszMsgFormat);
  Leave(doc);
}

bool CEBICS::bExecute_BTD(const char* pszServiceName, const char* pszScope, const char* pszMsgName,
                          const char* pszMsgVersion, const char* pszMsgVariant, const char* pszMsgFormat,
                          const char* pszServiceOption, const SSystemTime* pStart, const SSystemTime* pEnd,
                          CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  CXmlDocument request;
  // The attribute is passed empty; from H005 on, AddOrderDetails ignores it anyway.
  if (!bStartDownload(request, "BTD", "", vResult)) return false;
  Enter(request, "BTDOrderParams");
  AddBtfService(request, pszServiceName, pszScope, pszServiceOption, pszMsgName, pszMsgVersion, pszMsgVariant,
                pszMsgFormat);
  AddDateRange(request, pStart, pEnd);
  Leave(request);
  // The result counts as XML for a message name starting with pain. or a format of XML, both
  // compared without case.
  bool bXml =
      bStartsWithNoCase(sText(pszMsgName), "pain.") || NText::EqualsNoCase(sText(pszMsgFormat), "XML");
  return _bDownloadOrder(request, bXml, vResult);
}

}  // namespace NEbics
