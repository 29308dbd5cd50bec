// The PrestaShop connector's operations on one resource type: type checks,
// request targets, and read, search, delete and blank documents.
#include "ecommerce/prestashopclient.h"

#include <map>

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/prestashopanswer.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "hostbridge/settingnames.h"

namespace NECommerce {
namespace {

constexpr const char* kSettingTimeout = NSettings::kPrestashopTimeout;  // seconds
constexpr const char* kSettingLog = NSettings::kPrestashopLog;
constexpr const char* kSettingCaFile = NSettings::kPrestashopCaFile;
constexpr const char* kSettingMaxBytes = NSettings::kPrestashopMaxBytes;
constexpr std::string_view kLogStem = "LOGPrestahsop";

// A boolean parameter: booleans and numbers as they are, texts "0", "false"
// and "" as false; absent gives the default.
bool bParamBool(const TECommerceParams& params, std::int32_t nKey, bool bDefault) {
  auto it = params.find(nKey);
  if (it == params.end() || it->second.bIsEmpty()) return bDefault;
  const CHostVariant& v = it->second;
  if (v.nTag() == HV_BOOL) return v.bGetBool();
  std::string s;
  v.bGetText(s);
  NText::TrimSpaces(s);
  return !(s.empty() || s == "0" || NText::EqualsNoCase(s, "false"));
}

// Present means set, not empty and, for text, not the empty string. An explicit false still counts
// as present, so a price option given as false sends "0".
bool bHasParam(const TECommerceParams& params, std::int32_t nKey) {
  auto it = params.find(nKey);
  return it != params.end() && !it->second.bIsEmpty() &&
         !(it->second.bIsTextForm() && !*it->second.pszText());
}

// The two image types use the image routines, and their reads and writes never carry
// output_format.
bool bOwnImageRoutine(std::uint32_t nType) {
  return nType == kECTypeProductImages || nType == kECTypeCategoryImages;
}

}  // namespace

CClientPrestashop::CClientPrestashop(IHostObject* pHost) : CClientECommerce(pHost) {
  ReadSettings(kSettingTimeout, kSettingLog, kSettingCaFile, kLogStem);
  if (pHost) {
    // A non-zero setting overrides the default of 64 MiB (64 << 20 bytes); zero or a null host
    // keeps the default.
    if (std::uint32_t n = pHost->dwGetSetting(kSettingMaxBytes)) m_nMaxBytes = n;
  }
}

CClientPrestashop::~CClientPrestashop() = default;

const SResourceType* CClientPrestashop::_pCheckType(std::uint32_t nType, std::uint32_t dwOperation,
                                                    const char* pszMethod) {
  // Clears the previous error first, so a call that fails early reports only its own error. An
  // unknown type, or one whose operation mask lacks dwOperation, is reported under pszMethod.
  ClearError();
  const SResourceType* p = pResourceType(nType);
  if (p && (p->dwOperations & dwOperation)) return p;
  bTypeNotHandled(nType, pszMethod);
  return nullptr;
}

bool CClientPrestashop::_bIdText(const TECommerceParams& params, std::int32_t nKey, const char* pszName,
                                 std::string& sOut) {
  // A missing parameter fails with the base class's parameter check; otherwise the trimmed text
  // must pass bValidIdentifier before it is used as a path segment.
  if (!bCheckParameter(nKey, pszName, params)) return false;
  params.at(nKey).bGetText(sOut);
  NText::TrimSpaces(sOut);
  if (bValidIdentifier(sOut)) return true;
  SetError(kErrBadValue, NHostBridge::sMessageText(kMsgBadIdentifier, sOut.c_str(), pszName));
  return false;
}

bool CClientPrestashop::_bAddIdSegment(CRequestTarget& target, const TECommerceParams& params,
                                       std::int32_t nKey, const char* pszName) {
  std::string s;
  if (!_bIdText(params, nKey, pszName, s)) return false;
  target.AddSegment(s);
  return true;
}

void CClientPrestashop::_AddQueryOptions(CRequestTarget& target, std::uint32_t nType,
                                         std::uint32_t dwOperation, const TECommerceParams& params) {
  bool bListing = dwOperation == kOpSearch || dwOperation == kOpFilter;
  // Listings default to identifiers only; display=full is added only when IdsOnly is given as
  // false, and never for product images.
  if (bListing && nType != kECTypeProductImages && !bParamBool(params, kECParamIdsOnly, true))
    target.AddParam("display", "full");
  bool bImageDocument = bOwnImageRoutine(nType) && (dwOperation & (kOpRead | kOpCreate | kOpModify));
  // The Json parameter defaults to off, so XML output is requested by default.
  if (!bImageDocument && bParamBool(params, kECParamJson, false)) target.AddParam("output_format", "JSON");
  // Price options apply only to type 6 and to products, when listing or reading, and only for
  // options actually given; each one sends "1" or "0".
  if ((nType == 6 || nType == kECTypeProducts) && (bListing || dwOperation == kOpRead)) {
    static constexpr std::pair<std::int32_t, const char*> kPrices[] = {
        {kECParamPriceTax, "price[xres_price_use_tax][use_tax]"},
        {kECParamPriceEcotax, "price[xres_price_use_ecotax][use_ecotax]"},
        {kECParamPriceReduction, "price[xres_price_use_reduction][use_reduction]"},
    };
    for (const auto& [nKey, pszName] : kPrices)
      if (bHasParam(params, nKey)) target.AddParam(pszName, bParamBool(params, nKey, false) ? "1" : "0");
  }
}

bool CClientPrestashop::_bRefuseFilterValue(const std::string& sValue) {
  // Always returns false, so callers can return its result directly.
  SetError(kErrBadValue, NHostBridge::sMessageText(kMsgBadFilterValue, sValue.c_str()));
  return false;
}

bool CClientPrestashop::_bAddCriteria(CRequestTarget& target, const TECommerceCriteria& criteria,
                                      const TECommerceParams& params) {
  // One filter per column, from its first criterion.
  std::map<std::string, std::string> columns;
  // emplace keeps the first value for a repeated column, so the criteria price=1 then price=2 give
  // filter[price]=[1]; the map also orders the filters by column name.
  for (const SECommerceCriterion& c : criteria) columns.emplace(c.sColumn, c.sValue);
  for (const auto& [sColumn, sValue] : columns) {
    // Both the column and the value are checked before they enter the query; the first bad one
    // ends the call, and the caller then sends no request.
    if (!bValidFieldName(sColumn)) return _bRefuseFilterValue(sColumn);
    if (!bValidFilterValue(sValue)) return _bRefuseFilterValue(sValue);
    target.AddParam("filter[" + sColumn + "]", "[" + sValue + "]");
  }
  // Raw query parts are appended after the filters, one per list item, or one for a non-empty
  // single value.
  auto it = params.find(kECParamRawQuery);
  if (it != params.end()) {
    if (it->second.bIsList()) {
      for (const CHostVariant& v : it->second.aList()) target.AddRaw(v.sText());
    } else if (!it->second.bIsEmpty()) {
      target.AddRaw(it->second.sText());
    }
  }
  return true;
}

bool CClientPrestashop::_bList(CHostVariant* pOut, const SResourceType& type, const CRequestTarget& target,
                               const TECommerceParams& params) {
  // Must agree with _AddQueryOptions: both default IdsOnly to true, so identifiers are expected
  // exactly when display=full was not requested.
  bool bIdsOnly = bParamBool(params, kECParamIdsOnly, true);
  std::vector<CHostVariant> aItems;
  bool bOk = __bExecuteText("GET", target, [&](const std::string& sAnswer) {
    return bAnswerList(sAnswer, type.svPlural, type.svSingular, bIdsOnly, aItems, m_answerError);
  });
  // pOut is written only on success, and may be null when only the verdict is wanted.
  if (bOk && pOut) pOut->SetList(std::move(aItems));
  return bOk;
}

bool CClientPrestashop::bLitXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) {
  const SResourceType* pType = _pCheckType(nType, kOpRead, "NECommerce::CClientPrestashop::bLitXXX");
  if (!pType) return false;
  // Image types branch off before the ITEM_ID check, because the image reader handles its own
  // parameters.
  if (bOwnImageRoutine(nType)) return _bReadImage(pOut, *pType, params);
  if (!bCheckParameter(kECParamItemId, "ITEM_ID", params)) return false;
  CRequestTarget target(pType->svPath);
  // A parent id, when given, becomes the path segment before the item id.
  if (bHasParam(params, kECParamParentId) && !_bAddIdSegment(target, params, kECParamParentId, "PARENT_ID"))
    return false;
  if (!_bAddIdSegment(target, params, kECParamItemId, "ITEM_ID")) return false;
  _AddQueryOptions(target, nType, kOpRead, params);
  std::string sRecord;
  bool bOk = __bExecuteText("GET", target, [&](const std::string& sAnswer) {
    return bAnswerSingle(sAnswer, pType->svSingular, sRecord, m_answerError);
  });
  if (bOk && pOut) pOut->SetText(std::move(sRecord));
  return bOk;
}

bool CClientPrestashop::bRechercheXXX(CHostVariant* pOut, std::uint32_t nType,
                                      const TECommerceCriteria& criteria, TECommerceParams& params) {
  const SResourceType* pType = _pCheckType(nType, kOpSearch, "NECommerce::CClientPrestashop::bRechercheXXX");
  if (!pType) return false;
  CRequestTarget target(pType->svPath);
  _AddQueryOptions(target, nType, kOpSearch, params);
  // A refused filter ends the call before any request is sent.
  if (!_bAddCriteria(target, criteria, params)) return false;
  return _bList(pOut, *pType, target, params);
}

bool CClientPrestashop::bSupprimerXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) {
  const SResourceType* pType = _pCheckType(nType, kOpDelete, "NECommerce::CClientPrestashop::bSupprimerXXX");
  if (!pType) return false;
  if (!bCheckParameter(kECParamItemId, "ITEM_ID", params)) return false;
  CRequestTarget target(pType->svPath);
  if (bHasParam(params, kECParamParentId) && !_bAddIdSegment(target, params, kECParamParentId, "PARENT_ID"))
    return false;
  if (!_bAddIdSegment(target, params, kECParamItemId, "ITEM_ID")) return false;
  _AddQueryOptions(target, nType, kOpDelete, params);
  CHostVariant vResult;
  bool bOk = __bExecuteText("DELETE", target, [&](const std::string& sAnswer) {
    // An empty answer to a delete means success and gives true; otherwise the answer must hold the
    // deleted record, which is returned as text.
    if (eAnswerFormat(sAnswer) == EAnswerFormat::kNone) {
      vResult.SetBool(true);
      return true;
    }
    std::string sRecord;
    if (!bAnswerSingle(sAnswer, pType->svSingular, sRecord, m_answerError)) return false;
    vResult.SetText(std::move(sRecord));
    return true;
  });
  if (bOk && pOut) *pOut = std::move(vResult);
  return bOk;
}

bool CClientPrestashop::bInitCreateXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) {
  const SResourceType* pType = _pCheckType(nType, kOpBlank, "NECommerce::CClientPrestashop::bInitCreateXXX");
  if (!pType) return false;
  CRequestTarget target(pType->svPath);
  // Only the presence of the Synopsis parameter is tested, so even a false or empty value asks for
  // the synopsis schema.
  target.AddParam("schema", params.count(kECParamSynopsis) ? "synopsis" : "blank");
  _AddQueryOptions(target, nType, kOpBlank, params);
  std::string sDocument;
  bool bOk = __bExecuteText("GET", target, [&](const std::string& sAnswer) {
    // The blank document is kept whole, once it is known to be a shop document and not an error
    // document.
    return bAnswerWhole(sAnswer, sDocument, m_answerError);
  });
  if (bOk && pOut) pOut->SetText(std::move(sDocument));
  return bOk;
}

}  // namespace NECommerce
