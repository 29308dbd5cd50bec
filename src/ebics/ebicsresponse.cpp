/*
 * Finds the fixed places of a parsed response by position. nRootElement gives the root,
 * nUniqueChild walks one parent's children by local name, and bReadResponseView stores the header
 * and body and the header's static and mutable children. One bDuplicate flag is shared across a
 * series of lookups and is only ever set, never cleared, so a repeat anywhere fails the whole
 * series.
 */
#include "ebics/ebicsresponse.h"

namespace NEbics {

std::uint32_t nRootElement(NXml::CXmlDocument& doc) {
  // Rewinds first, so the root is found even after earlier navigation has moved the position.
  doc.ResetPosition();
  if (!doc.FindElement()) return 0;
  return doc.nGetMainPos();
}

std::uint32_t nUniqueChild(const NXml::CXmlDocument& doc, std::uint32_t iParent, std::string_view svName,
                           bool& bDuplicate) {
  std::uint32_t iFound = 0;
  for (std::uint32_t i = doc.nGetFirstChild(iParent); i; i = doc.nGetNextSibling(i)) {
    if (doc.GetTagName(i, true) != svName) continue;
    if (iFound) {
      bDuplicate = true;
      return 0;
    }
    iFound = i;
  }
  return iFound;
}

std::string sUniqueChildText(const NXml::CXmlDocument& doc, std::uint32_t iParent, std::string_view svName,
                             bool& bDuplicate) {
  if (!iParent) return "";
  std::uint32_t i = nUniqueChild(doc, iParent, svName, bDuplicate);
  return i ? doc.GetData(i) : "";
}

bool bHasAuthenticate(const NXml::CXmlDocument& doc, std::uint32_t iPos) {
  std::string s;
  return doc.GetAttribute(iPos, "authenticate", s) && s == "true";
}

bool bReadResponseView(NXml::CXmlDocument& doc, SResponseView& view) {
  view = SResponseView{};
  std::uint32_t iRoot = nRootElement(doc);
  if (!iRoot) return false;
  bool bDuplicate = false;
  view.iHeader = nUniqueChild(doc, iRoot, "header", bDuplicate);
  view.iBody = nUniqueChild(doc, iRoot, "body", bDuplicate);
  if (view.iHeader) {
    view.iStatic = nUniqueChild(doc, view.iHeader, "static", bDuplicate);
    view.iMutable = nUniqueChild(doc, view.iHeader, "mutable", bDuplicate);
  }
  // A missing body, static or mutable is accepted; only a missing header or a repeated place fails
  // the view.
  return !bDuplicate && view.iHeader != 0;
}

}  // namespace NEbics
