// Private to the XML signature back-end: parsing with libxml2 and inclusive
// C14N 1.0 of element subtrees.
#pragma once
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace NCrypto {

inline constexpr const char* kDsigNs = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kC14nAlgorithm = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr const char* kRsaSha256Algorithm = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr const char* kSha256Algorithm = "http://www.w3.org/2001/04/xmlenc#sha256";

struct SDocFree {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
};
using XmlDoc = std::unique_ptr<xmlDoc, SDocFree>;

// Parses without network access, entity expansion or a DOCTYPE (refused);
// null with sError on failure.
XmlDoc ParseXml(std::string_view sText, std::string& sError);

// The element reached by "root|child|..." (local names), or null.
xmlNode* FindPath(xmlDoc* pDoc, std::string_view sPath);
// The first element with that local name in document order, or null.
xmlNode* FindFirst(xmlNode* pFrom, const char* pszLocalName);
// Element children with that local name (namespace sNs when not null).
std::vector<xmlNode*> Children(xmlNode* pParent, const char* pszLocalName, const char* pszNs);
// Every element carrying authenticate="true", in document order.
std::vector<xmlNode*> AuthenticatedElements(xmlDoc* pDoc);

// Inclusive C14N 1.0 without comments of the node-set made of the subtrees
// of aRoots (with their namespace and attribute nodes); false on failure.
bool Canonicalize(xmlDoc* pDoc, const std::vector<xmlNode*>& aRoots, std::string& sOut);

std::string NodeText(const xmlNode* p);
std::string AttributeText(const xmlNode* p, const char* pszName);
// The whole document in its declared encoding (UTF-8 when none).
std::string Serialize(xmlDoc* pDoc);

}  // namespace NCrypto
