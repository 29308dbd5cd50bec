// Listing the resources that belong to another resource: by a filter on
// the owner's identifier, by a field read from the owner, or by the
// identifiers of the owner's associations.
#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/prestashopanswer.h"
#include "ecommerce/prestashopclient.h"
#include "ecommerce/prestashopfilters.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "xml/xmldocument.h"

namespace NECommerce {
namespace {

// Name handed to _pCheckType and bTypeNotHandled, so errors raised by bFilterByIDXXX name that
// method.
constexpr const char* kMethod = "NECommerce::CClientPrestashop::bFilterByIDXXX";

// Returns the first direct child of iParent whose tag equals svName. Returns 0 when iParent is 0
// or no child matches, so nRecord's 0 for an unreadable owner passes straight through. Later
// children with the same tag are never reached.
std::uint32_t nChild(const NXml::CXmlDocument& doc, std::uint32_t iParent, std::string_view svName) {
  if (!iParent) return 0;
  for (std::uint32_t i = doc.nGetFirstChild(iParent); i; i = doc.nGetNextSibling(i))
    if (doc.svGetTagName(i) == svName) return i;
  return 0;
}

// The record element (the only top-level element of sXml), 0 when none.
std::uint32_t nRecord(NXml::CXmlDocument& doc, const std::string& sXml) {
  doc.SetDocument(std::string_view(sXml));
  doc.ResetPosition();
  return doc.FindElement() ? doc.nGetMainPos() : 0;
}

// Every element at the path ("a/b/c") below iFrom, walking each branch.
void CollectAtPath(const NXml::CXmlDocument& doc, std::uint32_t iFrom, std::string_view svPath,
                   std::vector<std::string>& aOut) {
  // Splits off the first path step. For "associations/categories/category/id", svHead is
  // "associations" and the remainder recurses one level down per step.
  std::size_t nSlash = svPath.find('/');
  std::string_view svHead = svPath.substr(0, nSlash);
  for (std::uint32_t i = doc.nGetFirstChild(iFrom); i; i = doc.nGetNextSibling(i)) {
    if (doc.svGetTagName(i) != svHead) continue;
    // At the last step the trimmed text of each matching element is kept. Leaves from every
    // matching branch land in aOut in the order the sibling walk meets them.
    if (nSlash == std::string_view::npos) {
      std::string s = doc.GetData(i);
      NText::TrimSpaces(s);
      aOut.push_back(std::move(s));
    } else {
      CollectAtPath(doc, i, svPath.substr(nSlash + 1), aOut);
    }
  }
}

}  // namespace

// Lists the resources of nType that belong to an owner of nOwnerType, chosen by the pair's row. An
// owner field is read first, else an association path, else ITEM_ID/SUBITEM_ID become bracketed
// filters or path segments. Returns false with the failing helper's error set.
bool CClientPrestashop::bFilterByIDXXX(CHostVariant* pOut, std::uint32_t nType, std::uint32_t nOwnerType,
                                       const TECommerceCriteria& criteria, TECommerceParams& params) {
  const SResourceType* pType = _pCheckType(nType, kOpFilter, kMethod);
  if (!pType) return false;
  const SFilterRow* pRow = pFilterRow(nType, nOwnerType);
  // A pair with no row is reported as not handled rather than listed unfiltered.
  if (!pRow) return bTypeNotHandled(nType, kMethod);
  // svOwnerField is tested before svAssociation, so a row setting both would take this path.
  if (!pRow->svOwnerField.empty())
    return _bFilterByIDXXX_NotIDField(pOut, *pType, nOwnerType, pRow->svFirstFilter, pRow->svOwnerField,
                                      criteria, params);
  if (!pRow->svAssociation.empty())
    return _bFilterByIDXXX_ByAssociation(pOut, *pType, nOwnerType, pRow->svAssociation, criteria, params);

  CRequestTarget target(pType->svPath);
  if (!pRow->svFirstFilter.empty()) {
    // An ITEM_ID that is present but empty counts as absent. SUBITEM_ID counts only when the row
    // has a second filter, so for row {6, 8} a SUBITEM_ID is ignored.
    bool bItem = params.count(kECParamItemId) && !params.at(kECParamItemId).bIsEmpty();
    bool bSubItem = !pRow->svSecondFilter.empty() && params.count(kECParamSubItemId) &&
                    !params.at(kECParamSubItemId).bIsEmpty();
    // At least one identifier is required; when neither is usable the check names ITEM_ID.
    if (!bItem && !bSubItem) return bCheckParameter(kECParamItemId, "ITEM_ID", params);
    std::string sId;
    if (bItem) {
      if (!_bIdText(params, kECParamItemId, "ITEM_ID", sId)) return false;
      // The value is bracketed: ITEM_ID 42 under row {13, 8} gives filter[id_product]=[42]. A
      // SUBITEM_ID of 7 adds filter[id_product_attribute]=[7] as a second parameter.
      target.AddParam(std::string(pRow->svFirstFilter), "[" + sId + "]");
    }
    if (bSubItem) {
      if (!_bIdText(params, kECParamSubItemId, "SUBITEM_ID", sId)) return false;
      target.AddParam(std::string(pRow->svSecondFilter), "[" + sId + "]");
    }
  } else {
    // A row with no first filter, such as {9, 8}, puts ITEM_ID and then any non-empty SUBITEM_ID
    // into the path, as in path/42/7.
    if (!_bAddIdSegment(target, params, kECParamItemId, "ITEM_ID")) return false;
    if (params.count(kECParamSubItemId) && !params.at(kECParamSubItemId).bIsEmpty() &&
        !_bAddIdSegment(target, params, kECParamSubItemId, "SUBITEM_ID"))
      return false;
  }
  // Query options and criteria are added after the owner filter, so that filter is the first
  // parameter of the target.
  _AddQueryOptions(target, nType, kOpFilter, params);
  if (!_bAddCriteria(target, criteria, params)) return false;
  return _bList(pOut, *pType, target, params);
}

bool CClientPrestashop::_bReadOwnerXml(std::uint32_t nOwnerType, TECommerceParams& params,
                                       std::string& sXml) {
  // The owner is read as XML whatever the host asked for its own answer.
  TECommerceParams ownerParams;
  // Only ITEM_ID is carried into the owner read; an empty variant is used when the caller gave
  // none.
  ownerParams[kECParamItemId] = params.count(kECParamItemId) ? params.at(kECParamItemId) : CHostVariant();
  CHostVariant vOwner;
  if (!bLitXXX(&vOwner, nOwnerType, ownerParams)) return false;
  sXml = vOwner.sText();
  return true;
}

// Reads one field of the owner and uses its trimmed value as the only value of svFilter. Under row
// {11, 1}, an owner whose reference holds ABC lists with filter[order_reference]=[ABC].
bool CClientPrestashop::_bFilterByIDXXX_NotIDField(CHostVariant* pOut, const SResourceType& type,
                                                   std::uint32_t nOwnerType, std::string_view svFilter,
                                                   std::string_view svField,
                                                   const TECommerceCriteria& criteria,
                                                   TECommerceParams& params) {
  std::string sOwner;
  if (!_bReadOwnerXml(nOwnerType, params, sOwner)) return false;
  NXml::CXmlDocument doc;
  // nRecord yields 0 for an owner text with no element, and nChild then yields 0. So an unreadable
  // owner and a missing field both end in the missing-element error.
  std::uint32_t iField = nChild(doc, nRecord(doc, sOwner), svField);
  if (!iField) {
    // The owner text is attached to the dialogue error; SetError then copies its code and message
    // to the client's own error.
    SetDialogueError(m_answerError,
                     NHostBridge::sMessageText(kMsgXmlElementMissing, std::string(svField).c_str()), sOwner);
    SetError(m_answerError.dwCode, m_answerError.sMessage);
    return false;
  }
  std::string sValue = doc.GetData(iField);
  NText::TrimSpaces(sValue);
  // The value comes from the shop: it must name one owner, not widen the filter.
  if (sValue.empty() || !bValidFilterValue(sValue) || sValue.find(',') != std::string::npos)
    return _bRefuseFilterValue(sValue);
  CRequestTarget target(type.svPath);
  target.AddParam(std::string(svFilter), "[" + sValue + "]");
  _AddQueryOptions(target, type.nType, kOpFilter, params);
  if (!_bAddCriteria(target, criteria, params)) return false;
  return _bList(pOut, type, target, params);
}

// Lists the resources whose id is any identifier found at svPath inside the owner. The ids are
// joined with "|" inside filter[id], so ids 3 and 7 give filter[id]=[3|7].
bool CClientPrestashop::_bFilterByIDXXX_ByAssociation(CHostVariant* pOut, const SResourceType& type,
                                                      std::uint32_t nOwnerType, std::string_view svPath,
                                                      const TECommerceCriteria& criteria,
                                                      TECommerceParams& params) {
  std::string sOwner;
  if (!_bReadOwnerXml(nOwnerType, params, sOwner)) return false;
  NXml::CXmlDocument doc;
  std::vector<std::string> aIds;
  if (std::uint32_t iRecord = nRecord(doc, sOwner)) CollectAtPath(doc, iRecord, svPath, aIds);
  // Finding no identifier, including when the owner text has no record, yields an empty list and
  // success; no request is sent.
  if (aIds.empty()) {
    if (pOut) pOut->SetList({});
    return true;
  }
  std::string sJoined;
  for (const std::string& sId : aIds) {
    // bValidIdentifier forbids "|", "," and brackets, so one id can neither split into several nor
    // close the filter. The first invalid id ends the whole call.
    if (!bValidIdentifier(sId)) return _bRefuseFilterValue(sId);
    if (!sJoined.empty()) sJoined += '|';
    sJoined += sId;
  }
  CRequestTarget target(type.svPath);
  target.AddParam("filter[id]", "[" + sJoined + "]");
  _AddQueryOptions(target, type.nType, kOpFilter, params);
  if (!_bAddCriteria(target, criteria, params)) return false;
  return _bList(pOut, type, target, params);
}

}  // namespace NECommerce
