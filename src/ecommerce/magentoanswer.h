// Reading Magento's SOAP answers: the envelope as a document (names compared
// without their namespace prefixes), the element a call returns, the fault
// rule, lists of items and the product options of orders.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "webservice/ecommerce.h"
#include "xml/xmldocument.h"

namespace NECommerce {

// The answer as a UTF-8 document. False when it is not well-formed XML; err
// then holds kErrMagentoNotXml and the parser's text.
bool bLoadAnswer(const std::string& sUtf8, NXml::CXmlDocument& doc, SECommerceError& err);

// The first element (pre-order, whole document when iFrom is 0, else below
// iFrom) whose tag without prefix is svName; 0 when there is none.
std::uint32_t nFindNamed(const NXml::CXmlDocument& doc, std::string_view svName, std::uint32_t iFrom = 0);
// The element children of iParent whose tag without prefix is svName.
std::vector<std::uint32_t> aChildrenNamed(const NXml::CXmlDocument& doc, std::uint32_t iParent,
                                          std::string_view svName);

// An answer without its expected element svExpected: the fault string under
// dwCode; without one, kErrMagentoNoFault with message 8901 quoting the
// answer. doc is the loaded answer or null when it did not parse (err is then
// left as bLoadAnswer set it).
void ApplyFaultRule(const NXml::CXmlDocument* pDoc, std::uint32_t dwCode, std::string_view svExpected,
                    const std::string& sAnswerUtf8, SECommerceError& err);

// The markup of an element, in the host code page.
std::string sMarkupAnsi(const NXml::CXmlDocument& doc, std::uint32_t iPos);

// The order "result" markup with the text of every items/item/product_options
// element replaced by its unserialized elements. An options text that cannot
// be read stays as it was; its reason goes to asSkipped.
std::string sOrderWithOptions(const NXml::CXmlDocument& doc, std::uint32_t iResult,
                              std::vector<std::string>& asSkipped);

}  // namespace NECommerce
