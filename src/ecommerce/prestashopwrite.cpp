// Creating and modifying resources: the shop's synopsis tells which fields
// are read-only; those are taken out of what is sent, since the shop
// refuses a document that sets them.
#include <set>

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/prestashopanswer.h"
#include "ecommerce/prestashopclient.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "xml/xmldocument.h"

namespace NECommerce {
namespace {

// Root element of the shop's documents; every path entered in this file starts with it.
constexpr std::string_view kRoot = "prestashop";

// Cursor inside the element at the path from the top (no main position).
bool bEnter(NXml::CXmlDocument& doc, std::initializer_list<std::string_view> path) {
  // Starts from the top on every call, so earlier cursor moves do not matter. On a false return
  // the cursor may be left partway down the path.
  doc.ResetPosition();
  for (std::string_view sv : path)
    if (!doc.FindElement(sv) || !doc.IntoElement()) return false;
  return true;
}

// Returns the index of the record element prestashop/svSingular, or 0 when either the root or the
// record is missing.
std::uint32_t nRecordIndex(NXml::CXmlDocument& doc, std::string_view svSingular) {
  if (!bEnter(doc, {kRoot}) || !doc.FindElement(svSingular)) return 0;
  return doc.nGetMainPos();
}

// Names of the record's fields that carry "read_only" or "readOnly".
std::set<std::string> ReadOnlyFields(const std::string& sSynopsis, std::string_view svSingular) {
  std::set<std::string> names;
  NXml::CXmlDocument doc;
  doc.SetDocument(std::string_view(sSynopsis));
  std::uint32_t iRecord = nRecordIndex(doc, svSingular);
  // A synopsis without the record gives index 0 and thus an empty set, so nothing is removed
  // afterwards.
  for (std::uint32_t i = iRecord ? doc.nGetFirstChild(iRecord) : 0; i; i = doc.nGetNextSibling(i)) {
    bool bFound = false;
    // Only whether the attribute exists is used; its value is never read.
    doc.GetAttribute(i, "read_only", bFound);
    if (!bFound) doc.GetAttribute(i, "readOnly", bFound);
    if (bFound) names.insert(doc.GetTagName(i));
  }
  return names;
}

void RemoveFields(NXml::CXmlDocument& doc, std::initializer_list<std::string_view> path,
                  std::string_view svName) {
  // Removes every element named svName at the path, not only the first; a missing path leaves doc
  // untouched.
  if (!bEnter(doc, path)) return;
  while (doc.FindElement(svName)) doc.RemoveElement();
}

void RemoveReadOnly(NXml::CXmlDocument& doc, std::string_view svSingular,
                    const std::set<std::string>& readOnly) {
  for (const std::string& sName : readOnly) RemoveFields(doc, {kRoot, svSingular}, sName);
}

// The body's fields replace the current ones; associations are replaced one
// association at a time, so that those the body leaves out are kept.
// Read-only fields of the body are left out too: a body read from the shop
// carries them, and the shop refuses a write that sets them.
void Merge(NXml::CXmlDocument& current, const NXml::CXmlDocument& body, std::uint32_t iBodyRecord,
           std::string_view svSingular, const std::set<std::string>& readOnly) {
  // If current holds name, price and associations with categories and images, a body with price
  // and associations/categories replaces price and categories but keeps name and images.
  for (std::uint32_t i = iBodyRecord ? body.nGetFirstChild(iBodyRecord) : 0; i; i = body.nGetNextSibling(i)) {
    std::string sName = body.GetTagName(i);
    if (readOnly.count(sName)) continue;
    if (sName != "associations") {
      // The old field is removed before the body's copy is added, so the field ends up appearing
      // once.
      RemoveFields(current, {kRoot, svSingular}, sName);
      std::string sMarkup;
      body.GetSubDocument(sMarkup, i);
      // The record is entered again because RemoveFields moved the cursor during its search.
      if (bEnter(current, {kRoot, svSingular})) current.AddSubDocument(sMarkup);
      continue;
    }
    // When current has no associations element, one is created inside the record before the body's
    // associations are copied into it.
    if (!bEnter(current, {kRoot, svSingular, "associations"})) {
      // A current document without the record stops the merge, keeping whatever fields were
      // already merged.
      if (!bEnter(current, {kRoot, svSingular})) return;
      current.AddElement("associations");
    }
    for (std::uint32_t j = body.nGetFirstChild(i); j; j = body.nGetNextSibling(j)) {
      std::string sAssociation = body.GetTagName(j);
      RemoveFields(current, {kRoot, svSingular, "associations"}, sAssociation);
      std::string sMarkup;
      body.GetSubDocument(sMarkup, j);
      if (bEnter(current, {kRoot, svSingular, "associations"})) current.AddSubDocument(sMarkup);
    }
  }
}

}  // namespace

// Requests path?schema=synopsis and accepts the answer only when it holds a record of
// type.svSingular; otherwise m_answerError holds the reason.
bool CClientPrestashop::_bSynopsis(const SResourceType& type, std::string& sSynopsis) {
  CRequestTarget target(type.svPath);
  target.AddParam("schema", "synopsis");
  return __bExecuteText("GET", target, [&](const std::string& sAnswer) {
    return bAnswerWhole(sAnswer, sSynopsis, m_answerError) &&
           bXmlRecord(sSynopsis, type.svSingular, m_answerError);
  });
}

bool CClientPrestashop::bCreerXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) {
  const SResourceType* pType = _pCheckType(nType, kOpCreate, "NECommerce::CClientPrestashop::bCreerXXX");
  if (!pType) return false;
  // Images are sent as multipart forms and skip the XML checks and the synopsis.
  if (nType == kECTypeProductImages || nType == kECTypeCategoryImages)
    return _bWriteImage(pOut, *pType, params, false);
  if (!bCheckParameter(kECParamBody, "BODY", params)) return false;
  std::string sBody = params.at(kECParamBody).sText();
  NText::TrimSpaces(sBody);
  // The body is checked first: a JSON or foreign body needs no exchange.
  if (!bXmlRecord(sBody, pType->svSingular, m_answerError)) {
    SetError(m_answerError.dwCode, m_answerError.sMessage);
    return false;
  }
  std::string sSynopsis;
  if (!_bSynopsis(*pType, sSynopsis)) return false;
  NXml::CXmlDocument doc;
  doc.SetDocument(std::string_view(sBody));
  // Read-only fields named by the synopsis are stripped from the host's body before it is posted.
  RemoveReadOnly(doc, pType->svSingular, ReadOnlyFields(sSynopsis, pType->svSingular));

  CRequestTarget target(pType->svPath);
  _AddQueryOptions(target, nType, kOpCreate, params);
  std::string sRecord;
  // The stripped document is sent, not sBody; the answer must hold a single record, which is
  // returned as text.
  bool bOk = __bExecuteBody("POST", target, CHostVariant(doc.sGetText()), [&](const std::string& sAnswer) {
    return bAnswerSingle(sAnswer, pType->svSingular, sRecord, m_answerError);
  });
  if (bOk && pOut) pOut->SetText(std::move(sRecord));
  return bOk;
}

bool CClientPrestashop::bModifierXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) {
  const SResourceType* pType = _pCheckType(nType, kOpModify, "NECommerce::CClientPrestashop::bModifierXXX");
  if (!pType) return false;
  if (nType == kECTypeProductImages || nType == kECTypeCategoryImages)
    return _bWriteImage(pOut, *pType, params, true);
  std::string sId;
  // ITEM_ID is checked before BODY, so when both are missing the error names ITEM_ID.
  if (!_bIdText(params, kECParamItemId, "ITEM_ID", sId) || !bCheckParameter(kECParamBody, "BODY", params))
    return false;
  std::string sBody = params.at(kECParamBody).sText();
  NText::TrimSpaces(sBody);
  if (!bXmlRecord(sBody, pType->svSingular, m_answerError)) {
    SetError(m_answerError.dwCode, m_answerError.sMessage);
    return false;
  }

  // The current record is read first so that a partial body changes only the fields it carries;
  // PUT then sends the whole merged record.
  CRequestTarget readTarget(pType->svPath);
  readTarget.AddSegment(sId);
  std::string sCurrent;
  bool bOk = __bExecuteText("GET", readTarget, [&](const std::string& sAnswer) {
    sCurrent = sAnswer;
    NText::TrimSpaces(sCurrent);
    // An empty answer becomes a no-such-resource error naming the type and the id, rather than a
    // parse error.
    if (sCurrent.empty()) {
      m_answerError.dwCode = kErrNoSuchResource;
      m_answerError.sMessage =
          NHostBridge::sMessageText(kMsgNoSuchResource, std::string(pType->svSingular).c_str(), sId.c_str());
      return false;
    }
    return bXmlRecord(sCurrent, pType->svSingular, m_answerError);
  });
  std::string sSynopsis;
  // A failed read or a failed synopsis ends the call before anything is written.
  if (!bOk || !_bSynopsis(*pType, sSynopsis)) return false;

  NXml::CXmlDocument current, body;
  current.SetDocument(std::string_view(sCurrent));
  body.SetDocument(std::string_view(sBody));
  std::set<std::string> readOnly = ReadOnlyFields(sSynopsis, pType->svSingular);
  // Read-only fields are removed from the current record as well, since a record read from the
  // shop carries them.
  RemoveReadOnly(current, pType->svSingular, readOnly);
  // If body had no record, nRecordIndex gives 0 and Merge copies nothing, so the current record
  // goes back unchanged apart from its read-only fields.
  Merge(current, body, nRecordIndex(body, pType->svSingular), pType->svSingular, readOnly);

  CRequestTarget target(pType->svPath);
  target.AddSegment(sId);
  _AddQueryOptions(target, nType, kOpModify, params);
  std::string sRecord;
  bOk = __bExecuteBody("PUT", target, CHostVariant(current.sGetText()), [&](const std::string& sAnswer) {
    return bAnswerSingle(sAnswer, pType->svSingular, sRecord, m_answerError);
  });
  if (bOk && pOut) pOut->SetText(std::move(sRecord));
  return bOk;
}

}  // namespace NECommerce
