/*
 * Runs the connector's operations against the Magento SOAP API. The kOperations table maps an
 * owner type, item type and operation to a SOAP action, a request template, the element the answer
 * must contain, an error code, a handling routine and the identifier typing. Each public method
 * looks up its row, checks the identifier, then calls _bInSession with a handler lambda. The
 * lambda loads the answer and finds the expected element, or applies the fault rule, and then
 * fills pOut. Reads return element markup in the host code page, with order product options
 * unserialized. Lists return item markup or identifiers, and state changes return the shop's
 * boolean.
 */
#include "ecommerce/magentoclient.h"

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/magentoanswer.h"
#include "ecommerce/magentoerrors.h"
#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "hostbridge/settingnames.h"

namespace NECommerce {
namespace {

// Each operation is a separate bit, but pFindOperation compares dwOperation with ==, not as a
// mask, so a row matches one operation only.
constexpr std::uint32_t kOpSearch = 0x1;
constexpr std::uint32_t kOpFilter = 0x2;
constexpr std::uint32_t kOpRead = 0x10;

// bLitXXX tests only for kRecord and sends every other routine down the order path. The kList rows
// are reached only through bRechercheXXX and bFilterByIDXXX, which never consult eRoutine.
enum class ERoutine { kRecord, kOrder, kList };

// nOwner is 0 for rows that are not scoped to an owner type. Only the filter row uses a non-zero
// owner, which is the customer that owns the addresses.
struct SOperation {
  std::uint32_t nOwner, nType, dwOperation;
  const char* pszAction;
  const char* pszResult;  // the element the call returns (an item's identifier for lists)
  std::uint32_t nTemplate;
  std::uint32_t dwError;
  ERoutine eRoutine;
  bool bIntegerId;  // the call types its identifier xsd:int
};

// pFindOperation returns the first match, so each owner, type and operation triple should appear
// only once. A duplicate row would never be reached.
constexpr SOperation kOperations[] = {
    {0, kECTypeCustomers, kOpRead, "CustomerCustomerInfo", "customerInfo", 5021, kErrMagentoCustomer,
     ERoutine::kRecord, true},
    {0, 4, kOpRead, "CustomerAddressInfo", "info", 5031, kErrMagentoAddress, ERoutine::kRecord, true},
    {0, kECTypeOrders, kOpRead, "SalesOrderInfo", "result", 5011, kErrMagentoOrderInfo, ERoutine::kOrder,
     false},
    {0, kECTypeOrders, kOpSearch, "SalesOrderList", "increment_id", 5010, kErrMagentoOrderList,
     ERoutine::kList, false},
    {kECTypeCustomers, 4, kOpFilter, "CustomerAddressList", "customer_address_id", 5030, kErrMagentoAddresses,
     ERoutine::kList, true},
};

// The scan is linear over the five rows. It returns null for an unhandled combination, and callers
// turn that into bTypeNotHandled.
const SOperation* pFindOperation(std::uint32_t nOwner, std::uint32_t nType, std::uint32_t dwOperation) {
  for (const SOperation& op : kOperations)
    if (op.nOwner == nOwner && op.nType == nType && op.dwOperation == dwOperation) return &op;
  return nullptr;
}

// An absent or empty parameter gives bDefault, and a boolean variant is taken as it is. Other
// values are read as trimmed text: "", "0" and "false" (any case) give false, and any other text
// gives true. For example, " no " trims to "no", which gives true.
bool bParamBool(const TECommerceParams& params, std::int32_t nKey, bool bDefault) {
  auto it = params.find(nKey);
  if (it == params.end() || it->second.bIsEmpty()) return bDefault;
  if (it->second.nTag() == HV_BOOL) return it->second.bGetBool();
  std::string s;
  it->second.bGetText(s);
  NText::TrimSpaces(s);
  return !(s.empty() || s == "0" || NText::EqualsNoCase(s, "false"));
}

// This accepts only unsigned digits up to the xsd:int maximum. The 10-digit limit keeps stoull
// from overflowing. "2147483648" passes the character tests but exceeds the limit and is refused,
// and empty text and signs are refused.
bool bIsInteger(const std::string& s) {
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  return std::stoull(s) <= 2147483647ull;
}

}  // namespace

CClientMagento::CClientMagento(IHostObject* pHost) : CClientECommerce(pHost) {
  ReadSettings(NSettings::kMagentoTimeout, NSettings::kMagentoLog, NSettings::kMagentoCaFile, "LOGMagento");
}

CClientMagento::~CClientMagento() = default;

// Traces with a base that drops the trailing "/": "host/api/v2_soap" fails the first test and its
// probe "host/api/v2_soap/" is used. "host/shop" becomes "host/shop/api/v2_soap/". An address that
// continues after "/api/v2_soap/" is kept unchanged by the first test.
void CClientMagento::vSetURL(const char* pszUrl) {
  CClientECommerce::vSetURL(pszUrl);
  // The trailing "/" the base dropped still counts: ".../api/v2_soap/" names
  // the SOAP address, it is not a shop below which to add another.
  std::string sUrl = sShopUrl();
  std::string sProbe = sUrl + "/";
  if (sUrl.find("/api/v2_soap/") != std::string::npos)
    m_wsSoapUrl = NText::Utf8ToWide(sUrl);
  else if (sProbe.find("/api/v2_soap/") != std::string::npos)
    m_wsSoapUrl = NText::Utf8ToWide(sProbe);
  else if (sProbe.find("/api/rest/") == std::string::npos)
    m_wsSoapUrl = NText::Utf8ToWide(sProbe + "api/v2_soap/");
  // A REST address leaves the SOAP address as it was.
}

std::string CClientMagento::sSoapUrl() const { return NText::WideToUtf8(m_wsSoapUrl); }

// A missing parameter is reported by bCheckParameter. The integer test applies only to xsd:int
// calls, and its message quotes the trimmed value.
bool CClientMagento::_bItemId(const TECommerceParams& params, bool bInteger, std::string& sId) {
  if (!bCheckParameter(kECParamItemId, "ITEM_ID", params)) return false;
  params.at(kECParamItemId).bGetText(sId);
  NText::TrimSpaces(sId);
  if (bInteger && !bIsInteger(sId)) {
    SetError(kErrBadValue, NHostBridge::sMessageText(kMsgMagentoBadInteger, sId.c_str(), "ITEM_ID"));
    return false;
  }
  return true;
}

// The lookup uses owner 0, so only the rows for customers, addresses and orders answer here.
bool CClientMagento::bLitXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) {
  ClearError();
  const SOperation* pOp = pFindOperation(0, nType, kOpRead);
  if (!pOp) return bTypeNotHandled(nType, "NECommerce::CClientMagento::bLitXXX");
  std::string sId;
  if (!_bItemId(params, pOp->bIntegerId, sId)) return false;
  return _bInSession(pOp->pszAction, pOp->nTemplate, {{"ELEMID", sId}},
                     [&](const std::string& sAnswer, SECommerceError& err) {
                       NXml::CXmlDocument doc(NXml::kModeUtf8);
                       if (!bLoadAnswer(sAnswer, doc, err)) return false;
                       // The search covers the whole answer in pre-order and ignores namespace
                       // prefixes, so the first element with that local name wins.
                       std::uint32_t iResult = nFindNamed(doc, pOp->pszResult);
                       if (!iResult) {
                         ApplyFaultRule(&doc, pOp->dwError, pOp->pszResult, sAnswer, err);
                         return false;
                       }
                       if (pOp->eRoutine == ERoutine::kRecord) {
                         if (pOut) pOut->SetText(sMarkupAnsi(doc, iResult));
                         return true;
                       }
                       // Options text that cannot be read is not an error. Each reason is logged
                       // and the order is still returned.
                       std::vector<std::string> asSkipped;
                       std::string sOrder = sOrderWithOptions(doc, iResult, asSkipped);
                       for (const std::string& s : asSkipped)
                         LogLine(ELogKind::kInfo, pOp->pszAction, 0, "product_options kept as text", s);
                       if (pOut) pOut->SetText(std::move(sOrder));
                       return true;
                     });
}

// The identifier uses the first matching child of each item. An item without one still adds an
// empty string, so identifiers stay aligned with the items. A result element with no item children
// gives an empty list.
bool CClientMagento::_bListHandler(const std::string& sAnswer, std::string_view svIdElement,
                                   std::uint32_t dwError, bool bIdsOnly, CHostVariant* pOut,
                                   SECommerceError& err) {
  NXml::CXmlDocument doc(NXml::kModeUtf8);
  if (!bLoadAnswer(sAnswer, doc, err)) return false;
  std::uint32_t iResult = nFindNamed(doc, "result");
  if (!iResult) {
    ApplyFaultRule(&doc, dwError, "result", sAnswer, err);
    return false;
  }
  std::vector<CHostVariant> aItems;
  for (std::uint32_t iItem : aChildrenNamed(doc, iResult, "item")) {
    if (bIdsOnly) {
      std::vector<std::uint32_t> aId = aChildrenNamed(doc, iItem, svIdElement);
      aItems.emplace_back(aId.empty() ? std::string() : NText::Utf8ToAnsi(doc.GetData(aId[0])));
    } else {
      aItems.emplace_back(sMarkupAnsi(doc, iItem));
    }
  }
  if (pOut) pOut->SetList(std::move(aItems));
  return true;
}

// Each criterion becomes one fragment from template 5500, joined with CRLF. The list goes in as
// markup so it is not escaped a second time, since BuildRequest already escaped each fragment's
// values. An empty fragment means BuildRequest has set the error.
bool CClientMagento::bRechercheXXX(CHostVariant* pOut, std::uint32_t nType,
                                   const TECommerceCriteria& criteria, TECommerceParams& params) {
  ClearError();
  const SOperation* pOp = pFindOperation(0, nType, kOpSearch);
  if (!pOp) return bTypeNotHandled(nType, "NECommerce::CClientMagento::bRechercheXXX");
  std::string sFilters;
  for (const SECommerceCriterion& c : criteria) {
    std::string sFilter =
        BuildRequest(5500, {{"COLONNE", c.sColumn}, {"OPERATEUR", c.sOperator}, {"VALEUR", c.sValue}});
    if (sFilter.empty()) return false;
    if (!sFilters.empty()) sFilters += "\r\n";
    sFilters += sFilter;
  }
  // Without the parameter, the list holds identifiers, not item markup.
  bool bIdsOnly = bParamBool(params, kECParamIdsOnly, true);
  return _bInSession(pOp->pszAction, pOp->nTemplate,
                     {{"NBSIMPLEFILTER", ""},
                      {"SIMPLEFILTERLIST", ""},
                      {"NBCOMPLEXFILTER", std::to_string(criteria.size())},
                      {"COMPLEXFILTERLIST", sFilters, true}},
                     [&](const std::string& sAnswer, SECommerceError& err) {
                       return _bListHandler(sAnswer, pOp->pszResult, pOp->dwError, bIdsOnly, pOut, err);
                     });
}

// The row is chosen by owner type, so this serves only the addresses of a customer. The criteria
// are ignored.
bool CClientMagento::bFilterByIDXXX(CHostVariant* pOut, std::uint32_t nType, std::uint32_t nOwnerType,
                                    const TECommerceCriteria&, TECommerceParams& params) {
  ClearError();
  const SOperation* pOp = pFindOperation(nOwnerType, nType, kOpFilter);
  if (!pOp) return bTypeNotHandled(nType, "NECommerce::CClientMagento::bFilterByIDXXX");
  std::string sId;
  if (!_bItemId(params, pOp->bIntegerId, sId)) return false;
  bool bIdsOnly = bParamBool(params, kECParamIdsOnly, true);
  return _bInSession(pOp->pszAction, pOp->nTemplate, {{"ELEMID", sId}},
                     [&](const std::string& sAnswer, SECommerceError& err) {
                       return _bListHandler(sAnswer, pOp->pszResult, pOp->dwError, bIdsOnly, pOut, err);
                     });
}

// This has no table row. An unrecognised state, including an empty one, becomes
// SalesOrderAddComment (template 5015) with STATUS, COMMENT and NOTIFY. CANCEL, HOLD and UNHOLD
// send ELEMID only.
bool CClientMagento::bChangeEtatCmd(CHostVariant* pOut, const char* pszOrderId, const char* pszNewState,
                                    TECommerceParams& params) {
  ClearError();
  std::string sId = pszOrderId ? pszOrderId : "";
  NText::TrimSpaces(sId);
  if (sId.empty()) {
    SetError(kErrMissingParameter, NHostBridge::sMessageText(kMsgMissingParameter, "ITEM_ID"));
    return false;
  }
  std::string sState = pszNewState ? pszNewState : "";
  std::vector<SPlaceholder> placeholders = {{"ELEMID", sId}};
  const char* pszAction = "SalesOrderAddComment";
  std::uint32_t nTemplate = 5015;
  if (NText::EqualsNoCase(sState, "CANCEL")) {
    // The comma operator lets both assignments share one statement.
    pszAction = "SalesOrderCancel", nTemplate = 5012;
  } else if (NText::EqualsNoCase(sState, "HOLD")) {
    pszAction = "SalesOrderHold", nTemplate = 5013;
  } else if (NText::EqualsNoCase(sState, "UNHOLD")) {
    pszAction = "SalesOrderUnhold", nTemplate = 5014;
  } else {
    std::string sComment;
    if (auto it = params.find(kECParamBody); it != params.end()) it->second.bGetText(sComment);
    placeholders.push_back({"STATUS", sState});
    placeholders.push_back({"COMMENT", sComment});
    // An empty string, not "0", stands for no notification.
    placeholders.push_back({"NOTIFY", bParamBool(params, kECParamNotify, false) ? "1" : ""});
  }
  return _bInSession(pszAction, nTemplate, std::move(placeholders),
                     [&](const std::string& sAnswer, SECommerceError& err) {
                       NXml::CXmlDocument doc(NXml::kModeUtf8);
                       if (!bLoadAnswer(sAnswer, doc, err)) return false;
                       std::uint32_t iResult = nFindNamed(doc, "result");
                       if (!iResult) {
                         ApplyFaultRule(&doc, kErrMagentoOrderState, "result", sAnswer, err);
                         return false;
                       }
                       // Any other trimmed text, such as "false" or "0", gives false.
                       std::string sResult = doc.GetData(iResult);
                       NText::TrimSpaces(sResult);
                       // SOAP booleans are "true" or "1".
                       if (pOut) pOut->SetBool(NText::EqualsNoCase(sResult, "TRUE") || sResult == "1");
                       return true;
                     });
}

}  // namespace NECommerce
