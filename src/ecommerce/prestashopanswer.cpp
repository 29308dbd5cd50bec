/*
 * Classifies a shop answer by its first non-blank character, then reads it either as XML under a
 * "prestashop" root or as JSON, and pulls out a single record, a list of records or identifiers,
 * or the whole document. Each public reader trims the answer, passes it through bClassify, and
 * then parses it with bParseXml or bParseJson. Both parsers turn the shop's error documents into
 * an error record before any record is looked up. Error records are a code plus a host message,
 * usually a dialogue message built by SetDialogueError that wraps an inner message and quotes the
 * answer. XML lookups walk the direct children of node indexes, where 0 stands for no node.
 */
#include "ecommerce/prestashopanswer.h"

#include "ecommerce/ecommerceerrors.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "json/json.h"
#include "xml/xmldocument.h"

namespace NECommerce {
namespace {

constexpr std::string_view kRoot = "prestashop";

// Returns a trimmed copy so callers can keep a const input; every public reader works on this
// copy, so error messages quote the trimmed answer.
std::string sTrimmed(const std::string& s) {
  std::string t = s;
  NText::TrimSpaces(t);
  return t;
}

// Returns the first direct child of iParent tagged svName, or 0. Only one level is searched. A
// zero parent yields 0 without touching the document, so a lookup on a failed lookup's result
// simply gives 0 again.
std::uint32_t nChild(const NXml::CXmlDocument& doc, std::uint32_t iParent, std::string_view svName) {
  for (std::uint32_t i = iParent ? doc.nGetFirstChild(iParent) : 0; i; i = doc.nGetNextSibling(i))
    if (doc.svGetTagName(i) == svName) return i;
  return 0;
}

// The top-level element named "prestashop", 0 when there is none.
std::uint32_t nXmlRoot(NXml::CXmlDocument& doc) {
  // The cursor is reset before the search so the root is sought from the document start, and again
  // afterwards so the cursor is not left on the root; only the node index is kept.
  doc.ResetPosition();
  if (!doc.FindElement(kRoot)) return 0;
  std::uint32_t i = doc.nGetMainPos();
  doc.ResetPosition();
  return i;
}

// The view is copied into a std::string because the message builder takes a NUL-terminated insert.
void SetMissingXml(SECommerceError& err, std::string_view svElement, const std::string& sAnswer) {
  std::string sName(svElement);
  SetDialogueError(err, NHostBridge::sMessageText(kMsgXmlElementMissing, sName.c_str()), sAnswer);
}

void SetMissingJson(SECommerceError& err, std::string_view svMember, const std::string& sAnswer) {
  std::string sName(svMember);
  SetDialogueError(err, NHostBridge::sMessageText(kMsgJsonMemberMissing, sName.c_str()), sAnswer);
}

// The messages of an error document "<prestashop><errors><error><message>".
bool bXmlErrorDocument(const NXml::CXmlDocument& doc, std::uint32_t iRoot, const std::string& sAnswer,
                       SECommerceError& err) {
  // Without an errors child the document is an ordinary one: false leaves err untouched, so the
  // caller goes on reading records.
  std::uint32_t iErrors = nChild(doc, iRoot, "errors");
  if (!iErrors) return false;
  std::string sMessages;
  // The messages of all error entries are joined with CRLF. Entries without a message child add
  // nothing, so an errors element with no usable message still returns true, with an empty message
  // list.
  for (std::uint32_t i = doc.nGetFirstChild(iErrors); i; i = doc.nGetNextSibling(i)) {
    if (doc.svGetTagName(i) != "error") continue;
    if (std::uint32_t iMessage = nChild(doc, i, "message")) {
      if (!sMessages.empty()) sMessages += "\r\n";
      sMessages += doc.GetData(iMessage);
    }
  }
  err.dwCode = kErrAnswerXml;
  err.sMessage = NHostBridge::sMessageText(kMsgShopError, sMessages.c_str(), sAnswer.c_str());
  return true;
}

// The messages of {"errors":[{"message":...}]}; the cursor is left on the root.
bool bJsonErrorDocument(NJSON::CJSON& json, const std::string& sAnswer, SECommerceError& err) {
  // Only an object root can be an error document; entering it puts the cursor among the root's
  // members.
  if (!json.bIsObject() || !json.bIntoElem()) return false;
  // Leaving again on a miss puts the cursor back on the root, so the caller can look for record
  // members from there.
  if (!json.bFindElem("errors") || !json.bIsArray()) {
    json.bOutOfElem();
    return false;
  }
  std::string sMessages;
  // Non-object entries are skipped. Each object is entered and then left, so the next bFindElem
  // moves to the following array entry.
  json.bIntoElem();
  while (json.bFindElem()) {
    if (!json.bIsObject()) continue;
    json.bIntoElem();
    if (json.bFindElem("message")) {
      if (!sMessages.empty()) sMessages += "\r\n";
      sMessages += json.GetValue().sText();
    }
    json.bOutOfElem();
  }
  // JSON error documents get the format code, while the XML path uses the XML answer code.
  err.dwCode = kErrAnswerFormat;
  err.sMessage = NHostBridge::sMessageText(kMsgShopError, sMessages.c_str(), sAnswer.c_str());
  return true;
}

// Parses an XML answer; false with the error set when it is not a
// well-formed shop document or is an error document.
bool bParseXml(const std::string& sAnswer, NXml::CXmlDocument& doc, std::uint32_t& iRoot,
               SECommerceError& err) {
  doc.SetDocument(std::string_view(sAnswer));
  iRoot = nXmlRoot(doc);
  // A missing root is reported first. An error document is recognised next, before the
  // well-formedness check, so the shop's own message takes priority over a parser complaint.
  if (!iRoot) {
    SetMissingXml(err, kRoot, sAnswer);
    return false;
  }
  if (bXmlErrorDocument(doc, iRoot, sAnswer, err)) return false;
  // A cut document still shows its root: the parser's account says what broke.
  if (!doc.bIsWellFormed()) {
    SetDialogueError(err, doc.sGetError(), sAnswer);
    return false;
  }
  return true;
}

bool bParseJson(const std::string& sAnswer, NJSON::CJSON& json, SECommerceError& err) {
  // bFindElem positions the cursor on the root value; an empty or unparsable text fails with the
  // generic invalid-JSON message.
  if (!json.bParse(std::string_view(sAnswer)) || !json.bFindElem()) {
    SetDialogueError(err, NHostBridge::sMessageText(kMsgJsonInvalid), sAnswer);
    return false;
  }
  if (bJsonErrorDocument(json, sAnswer, err)) return false;
  return true;
}

// kNone (nothing left after trimming) is reported as a missing prestashop root, and kOther (an
// HTML or plain-text page, for instance) uses the raw answer as the message; only kXml and kJson
// pass.
bool bClassify(const std::string& sAnswer, EAnswerFormat& eFormat, SECommerceError& err) {
  eFormat = eAnswerFormat(sAnswer);
  if (eFormat == EAnswerFormat::kNone) {
    SetMissingXml(err, kRoot, sAnswer);
    return false;
  }
  if (eFormat == EAnswerFormat::kOther) {
    err.dwCode = kErrAnswerXml;
    err.sMessage = sAnswer;
    return false;
  }
  return true;
}

}  // namespace

// Skips space, tab, CR and LF, then decides by the next character: "  <prestashop>" gives kXml,
// "[]" gives kJson, "" or only blanks give kNone, and "Fatal error" gives kOther.
EAnswerFormat eAnswerFormat(std::string_view sv) {
  std::size_t i = 0;
  while (i < sv.size() && (sv[i] == ' ' || sv[i] == '\t' || sv[i] == '\r' || sv[i] == '\n')) ++i;
  if (i == sv.size()) return EAnswerFormat::kNone;
  if (sv[i] == '<') return EAnswerFormat::kXml;
  if (sv[i] == '{' || sv[i] == '[') return EAnswerFormat::kJson;
  return EAnswerFormat::kOther;
}

void SetDialogueError(SECommerceError& err, const std::string& sInner, const std::string& sAnswer) {
  err.dwCode = kErrAnswerFormat;
  err.sMessage = NHostBridge::sMessageText(kMsgShopDialogue, sInner.c_str(), sAnswer.c_str());
}

// Only detects error documents: a blank, unparsable or ordinary answer returns false with err
// unchanged, so callers can fall back on their own message.
bool bAnswerIsErrorDocument(const std::string& sAnswerIn, SECommerceError& err) {
  std::string sAnswer = sTrimmed(sAnswerIn);
  EAnswerFormat eFormat = eAnswerFormat(sAnswer);
  if (eFormat == EAnswerFormat::kXml) {
    NXml::CXmlDocument doc;
    doc.SetDocument(std::string_view(sAnswer));
    std::uint32_t iRoot = nXmlRoot(doc);
    return iRoot && bXmlErrorDocument(doc, iRoot, sAnswer, err);
  }
  if (eFormat == EAnswerFormat::kJson) {
    NJSON::CJSON json;
    return json.bParse(std::string_view(sAnswer)) && json.bFindElem() &&
           bJsonErrorDocument(json, sAnswer, err);
  }
  return false;
}

// For XML, the record element directly under the root is returned as markup; for JSON, the root
// object's member named svSingular is returned as JSON text.
bool bAnswerSingle(const std::string& sAnswerIn, std::string_view svSingular, std::string& sOut,
                   SECommerceError& err) {
  std::string sAnswer = sTrimmed(sAnswerIn);
  EAnswerFormat eFormat;
  if (!bClassify(sAnswer, eFormat, err)) return false;
  if (eFormat == EAnswerFormat::kXml) {
    NXml::CXmlDocument doc;
    std::uint32_t iRoot = 0;
    if (!bParseXml(sAnswer, doc, iRoot, err)) return false;
    std::uint32_t iRecord = nChild(doc, iRoot, svSingular);
    if (!iRecord) {
      SetMissingXml(err, svSingular, sAnswer);
      return false;
    }
    doc.GetSubDocument(sOut, iRecord);
    return true;
  }
  NJSON::CJSON json;
  if (!bParseJson(sAnswer, json, err)) return false;
  std::string sName(svSingular);
  if (!json.bIsObject() || !json.bIntoElem() || !json.bFindElem(sName.c_str())) {
    SetMissingJson(err, svSingular, sAnswer);
    return false;
  }
  json.bGetSubDoc(sOut, false);
  return true;
}

bool bAnswerList(const std::string& sAnswerIn, std::string_view svPlural, std::string_view svSingular,
                 bool bIdsOnly, std::vector<CHostVariant>& aOut, SECommerceError& err) {
  // Cleared first, so after a failure aOut holds nothing from an earlier call.
  aOut.clear();
  std::string sAnswer = sTrimmed(sAnswerIn);
  EAnswerFormat eFormat;
  if (!bClassify(sAnswer, eFormat, err)) return false;
  if (eFormat == EAnswerFormat::kXml) {
    NXml::CXmlDocument doc;
    std::uint32_t iRoot = 0;
    if (!bParseXml(sAnswer, doc, iRoot, err)) return false;
    std::uint32_t iList = nChild(doc, iRoot, svPlural);
    if (!iList) {
      SetMissingXml(err, svPlural, sAnswer);
      return false;
    }
    // Children with other tag names are skipped, so the entries keep document order.
    for (std::uint32_t i = doc.nGetFirstChild(iList); i; i = doc.nGetNextSibling(i)) {
      if (doc.svGetTagName(i) != svSingular) continue;
      std::string s;
      if (bIdsOnly) {
        // The id attribute is tried first; when it is empty, the text of the id child element is
        // used instead.
        s = doc.GetAttribute(i, "id");
        // Full records carry their identifier as a child element.
        if (s.empty()) s = doc.GetData(nChild(doc, i, "id"));
      } else {
        doc.GetSubDocument(s, i);
      }
      aOut.emplace_back(s);
    }
    return true;
  }
  NJSON::CJSON json;
  if (!bParseJson(sAnswer, json, err)) return false;
  if (json.bIsArray()) return true;  // the shop's empty result: "[]"
  std::string sName(svPlural);
  // The plural member must be an array; a member holding an object or a scalar is reported as
  // missing.
  if (!json.bIsObject() || !json.bIntoElem() || !json.bFindElem(sName.c_str()) || !json.bIsArray()) {
    SetMissingJson(err, svPlural, sAnswer);
    return false;
  }
  json.bIntoElem();
  while (json.bFindElem()) {
    std::string s;
    // An entry may be an object, whose id member is taken, or a bare value, used as it is; an
    // object without an id gives an empty entry rather than being dropped.
    if (bIdsOnly) {
      if (json.bIsObject()) {
        json.bIntoElem();
        if (json.bFindElem("id")) s = json.GetValue().sText();
        json.bOutOfElem();
      } else {
        s = json.GetValue().sText();
      }
    } else {
      json.bGetSubDoc(s, false);
    }
    aOut.emplace_back(s);
  }
  return true;
}

// Only checks that the answer parses and is not an error document; the trimmed text itself is
// returned, not a re-serialized one.
bool bAnswerWhole(const std::string& sAnswerIn, std::string& sOut, SECommerceError& err) {
  std::string sAnswer = sTrimmed(sAnswerIn);
  EAnswerFormat eFormat;
  if (!bClassify(sAnswer, eFormat, err)) return false;
  if (eFormat == EAnswerFormat::kXml) {
    NXml::CXmlDocument doc;
    std::uint32_t iRoot = 0;
    if (!bParseXml(sAnswer, doc, iRoot, err)) return false;
  } else {
    NJSON::CJSON json;
    if (!bParseJson(sAnswer, json, err)) return false;
  }
  sOut = sAnswer;
  return true;
}

// Checks that sXml is a shop XML document with a svSingular element directly under its root;
// nothing is extracted, only the verdict and error are produced.
bool bXmlRecord(const std::string& sXml, std::string_view svSingular, SECommerceError& err) {
  std::string sAnswer = sTrimmed(sXml);
  if (eAnswerFormat(sAnswer) != EAnswerFormat::kXml) {
    SetMissingXml(err, kRoot, sAnswer);
    return false;
  }
  NXml::CXmlDocument doc;
  std::uint32_t iRoot = 0;
  if (!bParseXml(sAnswer, doc, iRoot, err)) return false;
  if (!nChild(doc, iRoot, svSingular)) {
    SetMissingXml(err, svSingular, sAnswer);
    return false;
  }
  return true;
}

}  // namespace NECommerce
