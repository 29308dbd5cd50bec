// Cursor steps for building EBICS documents with the XML document: add a
// child of the current element, step into it, step back out.
#pragma once
#include <string_view>

#include "xml/xmldocument.h"

namespace NEbics {

// Namespaces and algorithm names that the EBICS documents write.
inline constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char* kDsNamespace = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kSha256Algorithm = "http://www.w3.org/2001/04/xmlenc#sha256";

// Adds an element after the last one added at this level (it becomes the child position).
inline void Child(NXml::CXmlDocument& doc, std::string_view svName, std::string_view svData = {}) {
  doc.AddElement(svName, {}, svData, NXml::kAddChild);
}
// Adds an element and makes it the current element.
inline void Enter(NXml::CXmlDocument& doc, std::string_view svName, std::string_view svData = {}) {
  Child(doc, svName, svData);
  doc.IntoElement();
}
inline void Leave(NXml::CXmlDocument& doc) { doc.OutOfElement(); }

// Service element of BTD and BTU order parameters (empty texts are left out).
void AddBtfService(NXml::CXmlDocument& doc, const char* pszServiceName, const char* pszScope,
                   const char* pszServiceOption, const char* pszMsgName, const char* pszMsgVersion,
                   const char* pszMsgVariant, const char* pszMsgFormat);

}  // namespace NEbics
