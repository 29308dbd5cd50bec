// libFuzzer harness for the XML document: parse, walk every element reading
// names, attributes and data, then edit the document and check that the index
// still matches the text; and decode the input as a file's bytes.
// fuzz-sources: src/xml/*.cpp src/foundation/codepage.cpp src/foundation/codepage_iconv.cpp
// fuzz-sources: src/foundation/compare.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/xmldocument.h"
#include "xml/xmlencoding.h"

namespace {

void Check(bool b) {
  if (!b) std::abort();
}

bool bSameName(std::string_view a, std::string_view b, bool bIgnoreCase) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    char x = a[k], y = b[k];
    if (bIgnoreCase) {
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    }
    if (x != y) return false;
  }
  return true;
}

// The calls that return strings read what the view walk reads: names by
// index in both directions, each value by name (the first of that name),
// and the data.
void CheckStringReads(const NXml::CXmlDocument& doc, std::uint32_t i) {
  std::string sScratch;
  Check(doc.GetData(i) == doc.svGetData(i, sScratch));
  std::vector<std::pair<std::string, std::string>> aAttributes;
  std::size_t nCursor = 0;
  NXml::SAttributeView a;
  while (doc.bNextAttribute(i, nCursor, a)) {
    aAttributes.emplace_back(std::string(a.svName), std::string(doc.svDecode(a.svRawValue, sScratch)));
  }
  std::uint32_t nCount = static_cast<std::uint32_t>(aAttributes.size());
  Check(doc.GetAttributeName(i, nCount).empty());
  bool bIgnoreCase = (doc.dwGetDocFlags() & NXml::kDocIgnoreCase) != 0;
  for (std::uint32_t n = 0; n < 2 * nCount; ++n) {
    std::uint32_t k = n < nCount ? n : 2 * nCount - 1 - n;
    const std::string& sName = aAttributes[k].first;
    Check(doc.GetAttributeName(i, k) == sName);
    std::string sExpected;
    for (const auto& [sN, sV] : aAttributes) {
      if (bSameName(sN, sName, bIgnoreCase)) {
        sExpected = sV;
        break;
      }
    }
    bool bFound = false;
    Check(doc.GetAttribute(i, sName, bFound) == sExpected && bFound);
  }
}

// Every element's text must begin with "<" and its tag name.
void CheckIndex(const NXml::CXmlDocument& doc) {
  std::uint32_t i = doc.nGetFirstChild(0);
  std::size_t nSeen = 0;
  std::string sSub, sScratch;
  while (i) {
    Check(doc.GetSubDocument(sSub, i));
    std::string_view svTag = doc.svGetTagName(i);
    Check(sSub.size() > svTag.size() && sSub[0] == '<' &&
          std::string_view(sSub).substr(1, svTag.size()) == svTag);
    doc.svGetData(i, sScratch);
    std::size_t nCursor = 0;
    NXml::SAttributeView a;
    while (doc.bNextAttribute(i, nCursor, a)) doc.svDecode(a.svRawValue, sScratch);
    CheckStringReads(doc, i);
    Check(++nSeen <= sSub.size() + doc.sGetText().size());
    std::uint32_t iNext = doc.nGetFirstChild(i);
    if (!iNext) {
      while (i && !doc.nGetNextSibling(i)) i = doc.nGetParent(i);
      iNext = i ? doc.nGetNextSibling(i) : 0;
    }
    i = iNext;
  }
}

// The tree as names and offsets, walked through the index links.
std::string sTree(const NXml::CXmlDocument& doc) {
  std::string s;
  std::uint32_t i = doc.nGetFirstChild(0);
  while (i) {
    s += std::string(doc.svGetTagName(i)) + "@" + std::to_string(doc.nGetStart(i)) + "+" +
         std::to_string(doc.nGetLength(i)) + (doc.nGetFirstChild(i) ? "{" : ",");
    std::uint32_t iNext = doc.nGetFirstChild(i);
    if (!iNext) {
      while (i && !doc.nGetNextSibling(i)) {
        i = doc.nGetParent(i);
        s += '}';
      }
      iNext = i ? doc.nGetNextSibling(i) : 0;
    }
    i = iNext;
  }
  return s;
}

// Edits of a well-formed document keep it well-formed (a second top-level
// element aside, which adding at the top level makes), and its index equals
// the index of its text parsed afresh.
void CheckAgainstReparse(const NXml::CXmlDocument& doc) {
  NXml::CXmlDocument fresh(doc.nGetMode());
  fresh.SetDocFlags(doc.dwGetDocFlags() & NXml::kDocIgnoreCase);
  fresh.SetDocument(doc.sGetText(), doc.bIsUtf8() ? NXml::kCodePageUtf8 : NXml::kCodePageAnsi);
  for (const NXml::SResult& r : fresh.results().aResults()) Check(r.eType == NXml::EResult::RootHasSibling);
  Check(sTree(fresh) == sTree(doc));
}

void Walk(NXml::CXmlDocument& doc) {
  doc.ResetPosition();
  for (;;) {
    if (doc.FindElement()) {
      doc.GetTagName();
      doc.GetData();
      doc.GetAttributeName(doc.nGetMainPos(), 0);
      doc.GetElementContent(doc.nGetMainPos());
      doc.IntoElement();
    } else if (!doc.OutOfElement()) {
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize < 1) return 0;
  std::uint8_t nControl = pData[0];
  std::string_view sv(reinterpret_cast<const char*>(pData + 1), nSize - 1);
  NXml::CXmlDocument doc(nControl & 1 ? NXml::kModeUtf8 : 0);
  doc.SetDocFlags((nControl & 2 ? NXml::kDocIgnoreCase : 0) | (nControl & 4 ? NXml::kDocIgnorePrefix : 0));
  bool bWellFormed = doc.SetDocument(sv, nControl & 8 ? NXml::kCodePageUtf8 : NXml::kCodePageAnsi);
  doc.sGetError();
  CheckIndex(doc);
  Walk(doc);
  doc.FindDescendant("b", "found");

  // Edits: add around the first element, set an attribute, remove, add a
  // fragment cut from the input.
  doc.ResetPosition();
  if (doc.FindElement()) {
    doc.AddElement("n", "p", sv.substr(0, 16), nControl & 16 ? NXml::kAddCData : 0);
    doc.SetAttribute(doc.nGetMainPos(), "k", sv.substr(0, 8));
    doc.AddElement("c", {}, {}, NXml::kAddChild | NXml::kAddNoEndTag);
    doc.OutOfElement();
    doc.AddSubDocument(sv.substr(sv.size() / 2), nControl & 32 ? NXml::kAddChild : NXml::kAddBefore);
    CheckIndex(doc);
    if (doc.FindElement() && nControl & 64) doc.SetData(doc.nGetMainPos(), sv.substr(0, 4));
    doc.RemoveElement();
    CheckIndex(doc);
    if (bWellFormed) CheckAgainstReparse(doc);
  }
  std::string sOut;
  doc.GetDocument(sOut);

  // The same bytes as a file's: marks, NUL bytes, declared encodings.
  std::string sBytes(sv);
  NXml::CResultList results;
  NXml::DecodeFileBytes(sBytes, nControl & 1, results);
  results.sText();
  results.sXml();
  return 0;
}
