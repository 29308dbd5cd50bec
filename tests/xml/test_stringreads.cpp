// The calls that return strings (tag names, attribute names and values,
// data) against what random documents were built to hold: references, CR,
// CDATA, comments, odd attribute quoting, duplicate names, long runs and
// elements with many attributes; attributes asked in every order, from
// several threads, and after edits that leave the text the same size.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "xml/xmldocument.h"

using NXml::CXmlDocument;

namespace {

struct SExpected {
  std::string sTag;
  std::vector<std::pair<std::string, std::string>> aAttributes;  // as written, in order
  std::string sData;
};

// Builds a random document and records, element by element in document
// order, what reading it must give.
class CDocumentMaker {
 public:
  CDocumentMaker(std::uint32_t nSeed, bool bUtf8) : m_rng(nSeed), m_bUtf8(bUtf8) {}

  std::string sMake() {
    m_sText = "<?xml version=\"1.0\"?>\r\n<!-- head -->";
    Element(0);
    m_sText += "\r\n";
    return m_sText;
  }
  const std::vector<SExpected>& aExpected() const { return m_aExpected; }

 private:
  std::size_t nPick(std::size_t n) { return m_rng() % n; }
  std::string sEAcute() const { return m_bUtf8 ? "\xC3\xA9" : "\xE9"; }

  // One piece of text or attribute value: what is written, what it reads as.
  std::pair<std::string, std::string> Piece(bool bInAttribute) {
    std::string sLong(16 + nPick(24), 'v');
    switch (nPick(bInAttribute ? 9 : 11)) {
      case 0:
        return {"plain", "plain"};
      case 1:
        return {sLong, sLong};
      case 2:
        return {"&amp;", "&"};
      case 3:
        return {"&lt;&gt;", "<>"};
      case 4:
        return {"&#233;", sEAcute()};
      case 5:
        return {"&#xE9;&eacute;", sEAcute() + sEAcute()};
      case 6:
        return {"&bogus; & lone", "&bogus; & lone"};
      case 7:
        return {" sp ", " sp "};
      case 8:
        return {"\r\n", "\r\n"};
      case 9:
        return {"<![CDATA[a&amp;<b>]]>", "a&amp;<b>"};
      default:
        return {"<!-- c --><?pi x?>", ""};
    }
  }

  void Element(int nDepth) {
    static const char* const kTags[] = {"a", "item", "ns1:an_element_name_of_some_length", "B"};
    static const char* const kNames[] = {"id", "xsi:type", "a", "b", "an_attribute_name_of_some_length"};
    std::size_t iExpected = m_aExpected.size();
    m_aExpected.push_back({kTags[nPick(4)], {}, {}});
    m_sText += '<' + m_aExpected[iExpected].sTag;
    std::size_t nAttributes = nPick(10) == 0 ? 20 + nPick(30) : nPick(4);
    bool bSpaceBeforeEnd = false;
    for (std::size_t n = 0; n < nAttributes; ++n) {
      static const char* const kSpaces[] = {" ", "\t", "\r\n", "  "};
      m_sText += kSpaces[nPick(4)];
      // Mostly distinct names, some repeated: the first one is the one read.
      std::string sName = kNames[nPick(5)];
      if (nPick(3)) sName += std::to_string(n);
      std::string sValue;
      bSpaceBeforeEnd = false;
      switch (nPick(5)) {
        case 0: {  // a name alone
          m_sText += sName;
          bSpaceBeforeEnd = true;
          break;
        }
        case 1: {  // unquoted: one piece without space
          static const std::pair<const char*, const char*> kBare[] = {
              {"x", "x"}, {"&amp;", "&"}, {"1.5", "1.5"}};
          auto bare = kBare[nPick(3)];
          m_sText += sName + "=" + bare.first;
          sValue = bare.second;
          bSpaceBeforeEnd = true;
          break;
        }
        default: {
          char cQuote = nPick(2) ? '"' : '\'';
          m_sText += sName + (nPick(3) ? "=" : " = ") + cQuote;
          for (std::size_t k = nPick(4); k > 0; --k) {
            auto piece = Piece(true);
            m_sText += piece.first;
            sValue += piece.second;
          }
          std::string sOther(1, cQuote == '"' ? '\'' : '"');  // the other quote is data
          if (nPick(4) == 0) {
            m_sText += sOther;
            sValue += sOther;
          }
          m_sText += cQuote;
          break;
        }
      }
      m_aExpected[iExpected].aAttributes.emplace_back(sName, sValue);
    }
    if (bSpaceBeforeEnd) m_sText += ' ';
    if (nPick(5) == 0) {
      m_sText += "/>";
      return;
    }
    m_sText += '>';
    std::string sData;
    for (std::size_t k = nPick(6); k > 0; --k) {
      if (nDepth < 4 && nPick(3) == 0) {
        Element(nDepth + 1);
        continue;
      }
      auto piece = Piece(false);
      m_sText += piece.first;
      sData += piece.second;
    }
    m_aExpected[iExpected].sData = sData;
    m_sText += "</" + m_aExpected[iExpected].sTag + ">";
  }

  std::mt19937 m_rng;
  bool m_bUtf8;
  std::string m_sText;
  std::vector<SExpected> m_aExpected;
};

// Every element in document order, through the index links.
std::vector<std::uint32_t> aElements(const CXmlDocument& doc) {
  std::vector<std::uint32_t> a;
  std::uint32_t i = doc.nGetFirstChild(0);
  while (i) {
    a.push_back(i);
    std::uint32_t iNext = doc.nGetFirstChild(i);
    while (!iNext && i) {
      iNext = doc.nGetNextSibling(i);
      if (!iNext) i = doc.nGetParent(i);
    }
    i = iNext;
  }
  return a;
}

std::string sFirstValue(const SExpected& e, const std::string& sName) {
  for (const auto& [sN, sV] : e.aAttributes)
    if (sN == sName) return sV;
  return {};
}

// Reads one element every way and compares; nOrder picks the attribute order.
void CheckElement(const CXmlDocument& doc, std::uint32_t i, const SExpected& e, std::uint32_t nOrder) {
  ASSERT_EQ(doc.GetTagName(i), e.sTag);
  std::uint32_t nCount = static_cast<std::uint32_t>(e.aAttributes.size());
  std::vector<std::uint32_t> aOrder;
  for (std::uint32_t n = 0; n <= nCount; ++n) aOrder.push_back(n);  // n == nCount: past the last
  if (nOrder == 1) std::reverse(aOrder.begin(), aOrder.end());
  if (nOrder == 2) std::shuffle(aOrder.begin(), aOrder.end(), std::mt19937(i));
  for (std::uint32_t n : aOrder) {
    std::string sName = doc.GetAttributeName(i, n);
    if (n == nCount) {
      ASSERT_EQ(sName, "") << e.sTag << " " << n;
      continue;
    }
    ASSERT_EQ(sName, e.aAttributes[n].first) << e.sTag << " " << n;
    bool bFound = false;
    ASSERT_EQ(doc.GetAttribute(i, sName, bFound), sFirstValue(e, sName)) << sName;
    ASSERT_TRUE(bFound);
  }
  std::string sValue = "old";
  EXPECT_FALSE(doc.GetAttribute(i, "missing", sValue));
  EXPECT_EQ(sValue, "");

  std::size_t nCursor = 0, n = 0;
  NXml::SAttributeView a;
  std::string sScratch;
  for (; doc.bNextAttribute(i, nCursor, a); ++n) {
    ASSERT_LT(n, nCount);
    EXPECT_EQ(a.svName, e.aAttributes[n].first);
    EXPECT_EQ(doc.svDecode(a.svRawValue, sScratch), e.aAttributes[n].second);
  }
  EXPECT_EQ(n, nCount);
  EXPECT_EQ(doc.GetData(i), e.sData) << e.sTag;
  EXPECT_EQ(doc.svGetData(i, sScratch), e.sData) << e.sTag;
}

TEST(XmlStringReads, RandomDocumentsReadAsBuilt) {
  for (std::uint32_t nSeed = 1; nSeed <= 60; ++nSeed) {
    bool bUtf8 = nSeed % 2 == 0;
    CDocumentMaker maker(nSeed, bUtf8);
    std::string sText = maker.sMake();
    CXmlDocument doc(bUtf8 ? NXml::kModeUtf8 : 0);
    ASSERT_TRUE(doc.SetDocument(sText, bUtf8 ? NXml::kCodePageUtf8 : NXml::kCodePageAnsi))
        << doc.sGetError() << "\n"
        << sText;
    std::vector<std::uint32_t> aPos = aElements(doc);
    ASSERT_EQ(aPos.size(), maker.aExpected().size());
    for (std::uint32_t nOrder = 0; nOrder < 3; ++nOrder) {
      for (std::size_t k = 0; k < aPos.size(); ++k) {
        CheckElement(doc, aPos[k], maker.aExpected()[k], nOrder);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(XmlStringReads, ThreadsReadingOneDocumentInOtherOrders) {
  CDocumentMaker maker(77, true);
  CXmlDocument doc(NXml::kModeUtf8);
  ASSERT_TRUE(doc.SetDocument(maker.sMake(), NXml::kCodePageUtf8));
  std::vector<std::uint32_t> aPos = aElements(doc);
  std::vector<std::thread> aThreads;
  for (std::uint32_t nOrder = 0; nOrder < 3; ++nOrder) {
    aThreads.emplace_back([&, nOrder] {
      for (int nRound = 0; nRound < 20; ++nRound) {
        for (std::size_t k = 0; k < aPos.size(); ++k)
          CheckElement(doc, aPos[k], maker.aExpected()[k], nOrder);
      }
    });
  }
  for (std::thread& t : aThreads) t.join();
}

// An attribute just read must not be taken for granted once the document
// changed, even when the text keeps its size and place, nor in another
// document at the same position.
TEST(XmlStringReads, AttributesAfterEditsOfTheSameSize) {
  CXmlDocument doc(NXml::kModeUtf8);
  ASSERT_TRUE(doc.SetDocument("<r><e a=\"xyz\" b=\"1\"/><f c=\"12\"/></r>", NXml::kCodePageUtf8));
  ASSERT_TRUE(doc.FindElement() && doc.FindChildElement("e"));
  std::uint32_t iE = doc.nGetChildPos();
  ASSERT_TRUE(doc.FindChildElement("f"));
  std::uint32_t iF = doc.nGetChildPos();
  std::size_t nSize = doc.sGetText().size();
  ASSERT_EQ(doc.GetAttributeName(iE, 0), "a");
  ASSERT_TRUE(doc.SetAttribute(iE, "a", "x"));     // two bytes shorter
  ASSERT_TRUE(doc.SetAttribute(iF, "c", "1234"));  // two bytes longer
  ASSERT_EQ(doc.sGetText().size(), nSize);
  EXPECT_EQ(doc.GetAttributeName(iE, 1), "b");
  EXPECT_EQ(doc.GetAttribute(iE, "a"), "x");

  // A copy shares the text until one of them changes.
  CXmlDocument copy = doc;
  EXPECT_EQ(copy.GetAttributeName(iE, 0), "a");
  ASSERT_TRUE(copy.SetAttribute(iE, "a", "long value"));
  EXPECT_EQ(copy.GetAttributeName(iE, 1), "b");
  EXPECT_EQ(doc.GetAttribute(iE, "a"), "x");
  EXPECT_EQ(copy.GetAttribute(iE, "a"), "long value");

  // A new text of the same size, the element at the same index.
  ASSERT_TRUE(doc.SetDocument("<e a=\"1\" bb=\"2\"/>", NXml::kCodePageUtf8));
  std::uint32_t iRoot = doc.nGetFirstChild(0);
  EXPECT_EQ(doc.GetAttributeName(iRoot, 0), "a");
  ASSERT_TRUE(doc.SetDocument("<e aa=\"1\" b=\"2\"/>", NXml::kCodePageUtf8));
  ASSERT_EQ(doc.nGetFirstChild(0), iRoot);
  EXPECT_EQ(doc.GetAttributeName(iRoot, 1), "b");
  EXPECT_EQ(doc.GetAttribute(iRoot, "aa"), "1");
}

// Names up to 127 bytes are remembered by the parse, longer ones are read
// from the tag; added elements and fragments keep theirs right too.
TEST(XmlStringReads, TagNamesOfEveryLength) {
  for (std::size_t nLength : {1, 15, 16, 17, 126, 127, 128, 300}) {
    std::string sName(nLength, 'n');
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetDocument("<r><" + sName + " a='1'/><" + sName + ">x</" + sName + "></r>"));
    ASSERT_TRUE(doc.FindElement() && doc.IntoElement());
    ASSERT_TRUE(doc.FindElement(sName));
    EXPECT_EQ(doc.GetTagName(), sName);
    EXPECT_EQ(doc.GetAttributeName(doc.nGetMainPos(), 0), "a");
    ASSERT_TRUE(doc.FindElement(sName));
    EXPECT_EQ(doc.GetData(), "x");
    ASSERT_TRUE(doc.AddElement(sName + "b", {}, "y"));
    ASSERT_TRUE(doc.AddSubDocument("<" + sName + "c k='v'><i/></" + sName + "c>"));
    EXPECT_EQ(doc.GetTagName(), sName + "c");
    EXPECT_EQ(doc.GetAttribute(doc.nGetMainPos(), "k"), "v");
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement() && doc.IntoElement() && doc.FindElement(sName + "b"));
    EXPECT_EQ(doc.GetData(), "y");
  }
}

TEST(XmlStringReads, AttributeNamesWithoutRegardToCase) {
  CXmlDocument doc;
  doc.SetDocFlags(NXml::kDocIgnoreCase);
  ASSERT_TRUE(doc.SetDocument("<e Id='1' ID='2' x='3'/>"));
  std::uint32_t i = doc.nGetFirstChild(0);
  EXPECT_EQ(doc.GetAttributeName(i, 1), "ID");
  EXPECT_EQ(doc.GetAttribute(i, "ID"), "1");  // the first of either case
  EXPECT_EQ(doc.GetAttributeName(i, 0), "Id");
  EXPECT_EQ(doc.GetAttribute(i, "iD"), "1");
  EXPECT_EQ(doc.GetAttribute(i, "X"), "3");
}

}  // namespace
