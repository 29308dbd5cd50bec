/*
 * Wraps libxml2 for the XML signature code: parsing that refuses a DOCTYPE, lookups of elements by
 * local name, text helpers, serialization, and inclusive C14N 1.0 of chosen subtrees.
 * AuthenticatedElements gathers the elements marked authenticate="true", and Canonicalize passes
 * them to xmlC14NExecute as a set of roots. The IsVisible callback then admits each node that lies
 * in one of those subtrees, and the output is appended straight into a std::string.
 */
#include "crypto/libxml2_doc.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace NCrypto {
namespace {
void Silent(void*, xmlErrorPtr) {}

bool IsLocal(const xmlNode* p, const char* pszName) {
  return p && p->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<const char*>(p->name), pszName) == 0;
}

void Collect(xmlNode* p, std::vector<xmlNode*>& a) {
  for (; p; p = p->next) {
    if (p->type != XML_ELEMENT_NODE) continue;
    // Recursion continues into an element that has already matched, so nested authenticated
    // elements are listed too, after their ancestor.
    if (AttributeText(p, "authenticate") == "true") a.push_back(p);
    Collect(p->children, a);
  }
}

struct SNodeSet {
  // Holds only the chosen subtree roots; each node's visibility is then found by walking up its
  // ancestors.
  std::unordered_set<const xmlNode*> roots;
};

// A node is visible when it or one of its ancestors is a root.
int IsVisible(void* pUser, xmlNodePtr pNode, xmlNodePtr pParent) {
  const auto& roots = static_cast<SNodeSet*>(pUser)->roots;
  // For a namespace declaration libxml2 passes its owning element as pParent, and that element
  // decides whether the declaration is visible.
  const xmlNode* p = pNode && pNode->type == XML_NAMESPACE_DECL ? pParent : pNode;
  if (p && p->type != XML_ELEMENT_NODE) p = p->parent;  // attribute, text, comment: their element
  // Example: with root A, a text node inside A's child B moves up to B, then to A, and is visible;
  // a sibling of A that is not a root itself is not visible.
  for (; p && p->type == XML_ELEMENT_NODE; p = p->parent)
    if (roots.count(p)) return 1;
  return 0;
}

int AppendToString(void* pCtx, const char* pBuf, int n) {
  static_cast<std::string*>(pCtx)->append(pBuf, static_cast<std::size_t>(n));
  // Returning n reports every byte as written.
  return n;
}
}  // namespace

XmlDoc ParseXml(std::string_view sText, std::string& sError) {
  static std::once_flag once;
  // The parser is initialised once per process, whichever thread parses first.
  std::call_once(once, [] { xmlInitParser(); });
  // xmlCtxtReadMemory takes an int length, so larger inputs are refused before the cast.
  if (sText.size() > static_cast<std::size_t>(INT_MAX)) return sError = "document XML trop grand", nullptr;
  xmlSetStructuredErrorFunc(nullptr, &Silent);  // per thread; errors are read from the context
  xmlParserCtxtPtr pCtxt = xmlNewParserCtxt();
  if (!pCtxt) return sError = "mémoire insuffisante pour l'analyse XML", nullptr;
  XmlDoc doc(
      xmlCtxtReadMemory(pCtxt, sText.data(), static_cast<int>(sText.size()), nullptr, nullptr,
                        XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
  if (!doc) {
    xmlErrorPtr e = xmlCtxtGetLastError(pCtxt);
    sError = "XML mal formé";
    if (e && e->message) {
      std::string sMsg = e->message;
      while (!sMsg.empty() && (sMsg.back() == '\n' || sMsg.back() == ' ')) sMsg.pop_back();
      sError += " (ligne " + std::to_string(e->line) + ": " + sMsg + ")";
    }
  } else if (doc->intSubset || doc->extSubset) {
    sError = "XML avec DOCTYPE refusé";
    doc.reset();
  }
  xmlFreeParserCtxt(pCtxt);
  return doc;
}

xmlNode* FindPath(xmlDoc* pDoc, std::string_view sPath) {
  xmlNode* pCur = nullptr;
  xmlNode* pLevel = pDoc ? pDoc->children : nullptr;
  while (!sPath.empty()) {
    std::size_t n = sPath.find('|');
    std::string sName(sPath.substr(0, n));
    // Example: "ebicsRequest|header|static" looks up ebicsRequest among the document's top-level
    // nodes, header among its children, then static. An empty path returns null.
    sPath = n == std::string_view::npos ? std::string_view() : sPath.substr(n + 1);
    pCur = nullptr;
    // Only the first sibling with a matching local name is followed; a later sibling with the same
    // name is never searched.
    for (xmlNode* p = pLevel; p && !pCur; p = p->next)
      if (IsLocal(p, sName.c_str())) pCur = p;
    if (!pCur) return nullptr;
    pLevel = pCur->children;
  }
  return pCur;
}

xmlNode* FindFirst(xmlNode* p, const char* pszLocalName) {
  // Depth-first in document order, over p, its descendants and its following siblings.
  for (; p; p = p->next) {
    if (p->type != XML_ELEMENT_NODE) continue;
    if (IsLocal(p, pszLocalName)) return p;
    if (xmlNode* pFound = FindFirst(p->children, pszLocalName)) return pFound;
  }
  return nullptr;
}

std::vector<xmlNode*> Children(xmlNode* pParent, const char* pszLocalName, const char* pszNs) {
  std::vector<xmlNode*> a;
  for (xmlNode* p = pParent ? pParent->children : nullptr; p; p = p->next) {
    if (!IsLocal(p, pszLocalName)) continue;
    // With pszNs null, elements in any namespace or in none are accepted.
    if (pszNs && (!p->ns || std::strcmp(reinterpret_cast<const char*>(p->ns->href), pszNs) != 0)) continue;
    a.push_back(p);
  }
  return a;
}

std::vector<xmlNode*> AuthenticatedElements(xmlDoc* pDoc) {
  std::vector<xmlNode*> a;
  if (pDoc) Collect(pDoc->children, a);
  return a;
}

bool Canonicalize(xmlDoc* pDoc, const std::vector<xmlNode*>& aRoots, std::string& sOut) {
  sOut.clear();
  // The roots are copied into a hash set so IsVisible's lookup per ancestor stays cheap.
  SNodeSet set{{aRoots.begin(), aRoots.end()}};
  xmlOutputBufferPtr pBuf = xmlOutputBufferCreateIO(&AppendToString, nullptr, &sOut, nullptr);
  if (!pBuf) return false;
  // nullptr and 0 select no inclusive prefix list and output without comments; xmlC14NExecute
  // returns the byte count, or a negative value on failure.
  int rc = xmlC14NExecute(pDoc, &IsVisible, &set, XML_C14N_1_0, nullptr, 0, pBuf);
  xmlOutputBufferClose(pBuf);
  return rc >= 0;
}

std::string NodeText(const xmlNode* p) {
  // xmlNodeGetContent joins the text of all descendants; a null node gives "".
  xmlChar* psz = p ? xmlNodeGetContent(p) : nullptr;
  std::string s = psz ? reinterpret_cast<const char*>(psz) : "";
  xmlFree(psz);
  return s;
}

std::string AttributeText(const xmlNode* p, const char* pszName) {
  // Only an attribute without a namespace matches; a missing one gives "".
  xmlChar* psz = xmlGetNoNsProp(p, reinterpret_cast<const xmlChar*>(pszName));
  std::string s = psz ? reinterpret_cast<const char*>(psz) : "";
  xmlFree(psz);
  return s;
}

std::string Serialize(xmlDoc* pDoc) {
  xmlChar* p = nullptr;
  int n = 0;
  const char* pszEnc = pDoc->encoding ? reinterpret_cast<const char*>(pDoc->encoding) : "UTF-8";
  xmlDocDumpMemoryEnc(pDoc, &p, &n, pszEnc);
  std::string s =
      p && n > 0 ? std::string(reinterpret_cast<char*>(p), static_cast<std::size_t>(n)) : std::string();
  xmlFree(p);
  return s;
}

}  // namespace NCrypto
