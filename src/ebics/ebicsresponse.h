// Reading the bank's answers by structure: every value comes from one fixed
// place below the root (header/static, header/mutable, body), and a place
// that occurs twice makes the answer invalid. This keeps a second, unsigned
// header or body (signature wrapping) from being read in place of the signed
// one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "ebics/ebicsclient.h"
#include "xml/xmldocument.h"

namespace NEbics {

// The root element of a parsed document; 0 when there is none.
std::uint32_t nRootElement(NXml::CXmlDocument& doc);
// The only child of iParent with this local name: 0 when there is none, and
// also when there are several (bDuplicate is then set).
std::uint32_t nUniqueChild(const NXml::CXmlDocument& doc, std::uint32_t iParent, std::string_view svName,
                           bool& bDuplicate);
// The text of that child, empty when it is missing (bDuplicate as above).
std::string sUniqueChildText(const NXml::CXmlDocument& doc, std::uint32_t iParent, std::string_view svName,
                             bool& bDuplicate);
bool bHasAuthenticate(const NXml::CXmlDocument& doc, std::uint32_t iPos);
// Fills the view of root/header/{static,mutable} and root/body; false when
// any of them occurs twice or the header is missing.
bool bReadResponseView(NXml::CXmlDocument& doc, SResponseView& view);

}  // namespace NEbics
