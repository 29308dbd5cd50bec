/*
 * Reads Magento answers as XML. It loads the answer with a fallback error, finds elements by their
 * local name whatever their namespace prefix, and turns a fault into the caller's error. It also
 * rewrites an order so that PHP-serialized product options become XML. Searches walk element
 * indexes in pre-order, where 0 stands for the document and also for "not found". Texts handed
 * back are converted from UTF-8 to the host code page.
 */
#include "ecommerce/magentoanswer.h"

#include <algorithm>

#include "ecommerce/magentoerrors.h"
#include "ecommerce/phpunserialize.h"
#include "foundation/codepage.h"
#include "hostbridge/hostbridge.h"

namespace NECommerce {
namespace {

std::string_view svLocalName(const NXml::CXmlDocument& doc, std::uint32_t iPos) {
  // "soap:Envelope" gives "Envelope"; only the first colon splits the name.
  std::string_view sv = doc.svGetTagName(iPos);
  std::size_t nColon = sv.find(':');
  return nColon == std::string_view::npos ? sv : sv.substr(nColon + 1);
}

// Next element of a pre-order walk that stays below iRoot (0: whole document).
std::uint32_t nNextInWalk(const NXml::CXmlDocument& doc, std::uint32_t i, std::uint32_t iRoot) {
  // The walk goes to the first child, else the next sibling, else it climbs to find a parent's
  // sibling. Climbing stops at iRoot, so the walk never leaves that subtree, and 0 ends it.
  if (std::uint32_t iChild = doc.nGetFirstChild(i)) return iChild;
  while (i && i != iRoot) {
    if (std::uint32_t iNext = doc.nGetNextSibling(i)) return iNext;
    i = doc.nGetParent(i);
  }
  return 0;
}

}  // namespace

bool bLoadAnswer(const std::string& sUtf8, NXml::CXmlDocument& doc, SECommerceError& err) {
  // A text that parses but holds no element still fails.
  if (doc.SetDocument(std::string_view(sUtf8), NXml::kCodePageUtf8) && doc.nGetFirstChild(0)) return true;
  err.dwCode = kErrMagentoNotXml;
  err.sMessage = NText::Utf8ToAnsi(doc.sGetError());
  // This fallback text is used when the parser reports no error string.
  if (err.sMessage.empty()) err.sMessage = "no root element";
  return false;
}

std::uint32_t nFindNamed(const NXml::CXmlDocument& doc, std::string_view svName, std::uint32_t iFrom) {
  // The start element itself is never matched, only the elements below it.
  for (std::uint32_t i = nNextInWalk(doc, iFrom, iFrom); i; i = nNextInWalk(doc, i, iFrom))
    if (svLocalName(doc, i) == svName) return i;
  return 0;
}

std::vector<std::uint32_t> aChildrenNamed(const NXml::CXmlDocument& doc, std::uint32_t iParent,
                                          std::string_view svName) {
  std::vector<std::uint32_t> a;
  for (std::uint32_t i = doc.nGetFirstChild(iParent); i; i = doc.nGetNextSibling(i))
    if (svLocalName(doc, i) == svName) a.push_back(i);
  return a;
}

void ApplyFaultRule(const NXml::CXmlDocument* pDoc, std::uint32_t dwCode, std::string_view svExpected,
                    const std::string& sAnswerUtf8, SECommerceError& err) {
  if (!pDoc) return;
  // A faultstring anywhere in the document wins, and its text becomes the message under the
  // caller's code.
  if (std::uint32_t iFault = nFindNamed(*pDoc, "faultstring")) {
    err.dwCode = dwCode;
    err.sMessage = NText::Utf8ToAnsi(pDoc->GetData(iFault));
    return;
  }
  // No fault string either: the answer itself is the only clue left.
  std::string sExpected(svExpected);
  // Only the first 2000 bytes of the answer go into the message.
  std::string sAnswer = NText::Utf8ToAnsi(sAnswerUtf8.substr(0, 2000));
  err.dwCode = kErrMagentoNoFault;
  err.sMessage = NHostBridge::sMessageText(kMsgMagentoNoAnswer, sExpected.c_str(), sAnswer.c_str());
}

std::string sMarkupAnsi(const NXml::CXmlDocument& doc, std::uint32_t iPos) {
  std::string s;
  doc.GetSubDocument(s, iPos);
  return NText::Utf8ToAnsi(s);
}

std::string sOrderWithOptions(const NXml::CXmlDocument& doc, std::uint32_t iResult,
                              std::vector<std::string>& asSkipped) {
  std::string sOrder;
  doc.GetSubDocument(sOrder, iResult);
  std::uint32_t nBase = doc.nGetStart(iResult);
  struct SSplice {
    std::size_t nAt, nLength;
    std::string sXml;
  };
  std::vector<SSplice> aSplices;
  for (std::uint32_t iItems : aChildrenNamed(doc, iResult, "items")) {
    for (std::uint32_t iItem : aChildrenNamed(doc, iItems, "item")) {
      for (std::uint32_t iOptions : aChildrenNamed(doc, iItem, "product_options")) {
        std::string sContent = doc.GetElementContent(iOptions);
        // Only options that have text content and no child elements are unserialized. Empty
        // options and options already in XML stay as they are.
        if (sContent.empty() || doc.nGetFirstChild(iOptions)) continue;
        std::string sXml, sError;
        if (!bUnserializePhpToXml(doc.GetData(iOptions), sXml, sError)) {
          // A parse failure skips that option and records the parser's message; the order is still
          // returned.
          asSkipped.push_back(sError);
          continue;
        }
        // The content sits just before the end tag, the last "</" of the element.
        std::string sElement;
        doc.GetSubDocument(sElement, iOptions);
        std::size_t nEndTag = sElement.rfind("</");
        if (nEndTag == std::string::npos || nEndTag < sContent.size()) continue;
        // Example: options starting at source offset 500 in an order starting at 100, with the end
        // tag at 40 in the element's text and 30 bytes of content, give a splice at 500-100+40-30
        // = 410 of length 30.
        aSplices.push_back(
            {doc.nGetStart(iOptions) - nBase + nEndTag - sContent.size(), sContent.size(), std::move(sXml)});
      }
    }
  }
  // From the end, so that earlier offsets stay right.
  std::sort(aSplices.begin(), aSplices.end(),
            [](const SSplice& a, const SSplice& b) { return a.nAt > b.nAt; });
  // Each replacement changes only text after the earlier splices, thanks to the descending sort.
  for (const SSplice& s : aSplices) sOrder.replace(s.nAt, s.nLength, s.sXml);
  return NText::Utf8ToAnsi(sOrder);
}

}  // namespace NECommerce
