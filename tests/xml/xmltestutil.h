// Helpers of the XML document tests.
#pragma once
#include <cstdint>
#include <string>

#include "xml/xmldocument.h"

namespace NXmlTest {

// The element tree as "name@start+length{children}", from the index alone,
// walked without recursion. Comparing it with the tree of the same text
// parsed afresh shows whether edits kept the index right.
inline std::string sTree(const NXml::CXmlDocument& doc) {
  std::string s;
  std::uint32_t i = doc.nGetFirstChild(0);
  while (i) {
    s += std::string(doc.svGetTagName(i)) + "@" + std::to_string(doc.nGetStart(i)) + "+" +
         std::to_string(doc.nGetLength(i));
    std::uint32_t iChild = doc.nGetFirstChild(i);
    if (iChild) {
      s += '{';
      i = iChild;
      continue;
    }
    while (i && !doc.nGetNextSibling(i)) {
      i = doc.nGetParent(i);
      if (i) s += '}';
    }
    if (i) {
      s += ',';
      i = doc.nGetNextSibling(i);
    }
  }
  return s;
}

// The tree of the document's text parsed again.
inline std::string sReparsedTree(const NXml::CXmlDocument& doc) {
  NXml::CXmlDocument fresh(doc.nGetMode());
  fresh.SetDocFlags(doc.dwGetDocFlags() & NXml::kDocIgnoreCase);
  fresh.SetDocument(doc.sGetText(), doc.bIsUtf8() ? NXml::kCodePageUtf8 : NXml::kCodePageAnsi);
  return sTree(fresh);
}

}  // namespace NXmlTest
