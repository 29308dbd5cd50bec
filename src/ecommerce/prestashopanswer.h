// Reading the shop's answers: XML (root "prestashop") or JSON, its error
// documents, and the parts each operation keeps. Texts are in the host's
// code page. Every function returns false with the error record filled.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "webservice/ecommerce.h"
#include "webservice/hostvariant.h"

namespace NECommerce {

enum class EAnswerFormat { kNone, kXml, kJson, kOther };
EAnswerFormat eAnswerFormat(std::string_view svTrimmed);

// The record element (XML markup or JSON text) of a single-resource answer.
bool bAnswerSingle(const std::string& sAnswer, std::string_view svSingular, std::string& sOut,
                   SECommerceError& err);
// The entries of a list answer: each record, or its identifier when
// bIdsOnly.
bool bAnswerList(const std::string& sAnswer, std::string_view svPlural, std::string_view svSingular,
                 bool bIdsOnly, std::vector<CHostVariant>& aOut, SECommerceError& err);
// The whole document (blank documents); it must be a shop document.
bool bAnswerWhole(const std::string& sAnswer, std::string& sOut, SECommerceError& err);
// True (err filled) when the answer is one of the shop's error documents.
bool bAnswerIsErrorDocument(const std::string& sAnswer, SECommerceError& err);

// The record element of an XML document "<prestashop><singular>" as its own
// document, for the read-only and merge steps; false when not so.
bool bXmlRecord(const std::string& sXml, std::string_view svSingular, SECommerceError& err);

// Message 8487 around another message, with the answer as second insert.
void SetDialogueError(SECommerceError& err, const std::string& sInner, const std::string& sAnswer);

}  // namespace NECommerce
