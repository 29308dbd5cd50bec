// Building: the exact text each adding form writes, its place, and the index
// kept right without reparsing (checked against a fresh parse of the text).
#include <gtest/gtest.h>

#include <string>

#include "webservice/hostvariant.h"
#include "xml/xmldocument.h"
#include "xmltestutil.h"

using NXml::CXmlDocument;

namespace {

// Compares the tree held in the document's kept index with the tree from parsing its current text
// again, and prints the text when they differ.
void ExpectIndexMatchesText(const CXmlDocument& doc) {
  EXPECT_EQ(NXmlTest::sTree(doc), NXmlTest::sReparsedTree(doc)) << doc.sGetText();
}

// Each case adds one child under the root of "<r/>", which is then written as "<r>...</r>".
// pszText is the whole document after that add.
struct SAddCase {
  const char* pszComment;
  const char* pszPrefix;
  std::string sData;
  std::uint32_t dwFlags;
  const char* pszText;  // the document after adding to "<r/>"
};

// By default a "\r\n" goes before the new element, and content escapes "<", ">" and "&" but not
// quotes. Empty data still gets an end tag. With kAddCData each "]]>" is split across two
// sections, so "x]]>y" becomes "<![CDATA[x]]]]><![CDATA[>y]]>".
TEST(XmlBuild, AddElementForms) {
  const SAddCase kCases[] = {
      {"data escaped", "", "a<b>&\"c'", 0, "<r>\r\n<e>a&lt;b&gt;&amp;\"c'</e></r>"},
      {"prefix", "p", "x", 0, "<r>\r\n<p:e>x</p:e></r>"},
      {"empty data keeps the end tag", "", "", 0, "<r>\r\n<e></e></r>"},
      {"no end tag", "", "", NXml::kAddNoEndTag, "<r>\r\n<e/></r>"},
      {"no end tag, space", "", "", NXml::kAddNoEndTag | NXml::kAddSpaceSlash, "<r>\r\n<e /></r>"},
      {"no line break", "", "1", NXml::kAddNoLineBreak, "<r><e>1</e></r>"},
      {"CDATA", "", "a<b", NXml::kAddCData, "<r>\r\n<e><![CDATA[a<b]]></e></r>"},
      {"CDATA split", "", "x]]>y", NXml::kAddCData | NXml::kAddNoLineBreak,
       "<r><e><![CDATA[x]]]]><![CDATA[>y]]></e></r>"},
  };
  for (const SAddCase& c : kCases) {
    SCOPED_TRACE(c.pszComment);
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetDocument("<r/>"));
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.AddElement("e", c.pszPrefix, c.sData, c.dwFlags | NXml::kAddChild));
    EXPECT_EQ(doc.sGetText(), c.pszText);
    ExpectIndexMatchesText(doc);
    // Whatever the form, the data reads back as passed in, with escapes and CDATA splits undone.
    EXPECT_EQ(doc.GetChildData(), c.sData);
  }
}

TEST(XmlBuild, AddElementFailures) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r/>"));
  EXPECT_FALSE(doc.AddElement("e", "", "x", NXml::kAddNoEndTag));
  EXPECT_FALSE(doc.AddElement("e", "", "", NXml::kAddChild));  // no main position
  EXPECT_FALSE(doc.AddElement("", "", "x", 0));
  ASSERT_TRUE(doc.FindElement());
  // Under kDocReadStream every edit below fails, SetDocument included.
  doc.SetDocFlags(NXml::kDocReadStream);
  EXPECT_FALSE(doc.AddElement("e"));
  EXPECT_FALSE(doc.SetAttribute(doc.nGetMainPos(), "a", "1"));
  EXPECT_FALSE(doc.AddSubDocument("<x/>"));
  EXPECT_FALSE(doc.RemoveElement());
  EXPECT_FALSE(doc.SetDocument("<r/>"));
  // Under kDocWriteStream both adding and finding fail, and the text stays "<r/>".
  doc.SetDocFlags(NXml::kDocWriteStream);
  EXPECT_FALSE(doc.AddElement("e", "", "", NXml::kAddChild));
  EXPECT_FALSE(doc.FindElement());
  EXPECT_EQ(doc.sGetText(), "<r/>");
}

// The order of a built document is the order of the calls, before and after
// inserts included (a SOAP header goes before the body this way).
TEST(XmlBuild, PlacesAndCursor) {
  CXmlDocument doc;
  // A declaration with no element fails to parse, yet its text is kept and starts the built
  // document. With no main position, the first AddElement makes the root.
  ASSERT_TRUE(doc.SetDocument("<?xml version=\"1.0\"?>\r\n") == false);
  ASSERT_TRUE(doc.AddElement("Envelope", "env"));
  ASSERT_TRUE(doc.SetAttribute(doc.nGetMainPos(), "xmlns:env", "urn:e"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.AddElement("Body", "env"));
  // kAddBefore puts the new element in front of the main one and makes it main.
  ASSERT_TRUE(doc.AddElement("Header", "env", "", NXml::kAddBefore));
  EXPECT_EQ(doc.GetTagName(), "env:Header");
  ASSERT_TRUE(doc.FindElement("Body", "env"));
  ASSERT_TRUE(doc.AddElement("op", "ser", "", NXml::kAddChild));
  ASSERT_TRUE(doc.IntoElement());  // main: the operation
  ASSERT_TRUE(doc.IntoElement());  // inside it
  // Integer data is written as decimal. Each kAddBefore below goes in front of the element just
  // added, so first, a and b end up in the reverse of the call order.
  ASSERT_TRUE(doc.AddElement("b", "", 2, 0));
  ASSERT_TRUE(doc.AddElement("a", "", "1", NXml::kAddBefore));
  ASSERT_TRUE(doc.AddElement("first", "", "", NXml::kAddBefore | NXml::kAddNoEndTag));
  EXPECT_EQ(doc.sGetText(),
            "<?xml version=\"1.0\"?>\r\n"
            "<env:Envelope xmlns:env=\"urn:e\">\r\n"
            "<env:Header></env:Header>\r\n"
            "<env:Body>\r\n"
            "<ser:op>\r\n<first/>\r\n<a>1</a>\r\n<b>2</b></ser:op></env:Body></env:Envelope>");
  ExpectIndexMatchesText(doc);
  CXmlDocument fresh;
  EXPECT_TRUE(fresh.SetDocument(doc.sGetText())) << fresh.sGetError();
}

// kDocNoLineBreaks drops the "\r\n" each add would write, while the declaration keeps its own.
TEST(XmlBuild, DocumentFlagWithoutLineBreaks) {
  CXmlDocument doc;
  doc.SetDocFlags(NXml::kDocNoLineBreaks);
  doc.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  ASSERT_TRUE(doc.AddElement("ebicsRequest"));
  ASSERT_TRUE(doc.SetAttribute(doc.nGetMainPos(), "Version", "H004"));
  ASSERT_TRUE(doc.AddElement("header", "", "", NXml::kAddChild));
  // nGetChildPos names the header just added, so the attribute lands on it while ebicsRequest
  // stays main.
  ASSERT_TRUE(doc.SetAttribute(doc.nGetChildPos(), "authenticate", "true"));
  // IntoElement makes header the main position, so static goes inside it and body becomes header's
  // next sibling.
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.AddElement("static", "", "", NXml::kAddChild));
  ASSERT_TRUE(doc.AddElement("body"));
  EXPECT_EQ(
      doc.sGetText(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<ebicsRequest Version=\"H004\"><header authenticate=\"true\"><static></static></header><body></body>"
      "</ebicsRequest>");
  ExpectIndexMatchesText(doc);
}

// Saved positions name elements, not offsets: they stay right while text
// is inserted before them (how request documents fill OrderDetails and body).
TEST(XmlBuild, SavedPositionsSurviveEdits) {
  CXmlDocument doc;
  doc.SetDocFlags(NXml::kDocNoLineBreaks);
  doc.SetDocument("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  ASSERT_TRUE(doc.AddElement("ebicsRequest"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.AddElement("header"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.AddElement("static"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.AddElement("HostID", "", "BANK"));
  ASSERT_TRUE(doc.AddElement("OrderDetails"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.SavePosition("OrderDetails"));
  ASSERT_TRUE(doc.OutOfElement());
  ASSERT_TRUE(doc.OutOfElement());
  ASSERT_TRUE(doc.OutOfElement());
  ASSERT_TRUE(doc.AddElement("body"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.SavePosition("body"));
  // Inside OrderDetails with no main child, a plain add appends after the existing children, and
  // each later add follows the one before.
  ASSERT_TRUE(doc.RestorePosition("OrderDetails"));
  ASSERT_TRUE(doc.AddElement("OrderType", "", "FDL"));
  ASSERT_TRUE(doc.AddElement("OrderAttribute", "", "DZHNN"));
  // The inserts before body moved its text, yet restoring by name still finds it.
  ASSERT_TRUE(doc.RestorePosition("body"));
  ASSERT_TRUE(doc.AddElement("DataTransfer"));
  ASSERT_TRUE(doc.RestorePosition("OrderDetails"));
  ASSERT_TRUE(doc.AddSubDocument("<FDLOrderParams><FileFormat>camt.054</FileFormat></FDLOrderParams>"));
  EXPECT_EQ(
      doc.sGetText(),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ebicsRequest><header><static><HostID>BANK</HostID>"
      "<OrderDetails><OrderType>FDL</OrderType><OrderAttribute>DZHNN</OrderAttribute><FDLOrderParams>"
      "<FileFormat>camt.054</FileFormat></FDLOrderParams></OrderDetails></static></header><body>"
      "<DataTransfer></DataTransfer></body></ebicsRequest>");
  ExpectIndexMatchesText(doc);
}

// An existing attribute is replaced in place and a new one goes last. Written values get double
// quotes whatever quoting they had, with all five of < " & ' > escaped, unlike element content.
TEST(XmlBuild, SetAttributeAddsReplacesAndEscapes) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><a x='1' y=\"2\"/><b z=3>t</b></r>"));
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.FindChildElement("a"));
  std::uint32_t a = doc.nGetChildPos();
  ASSERT_TRUE(doc.SetAttribute(a, "x", "<\"&'>"));
  ASSERT_TRUE(doc.SetAttribute(a, "n", std::int64_t{-5}));
  ASSERT_TRUE(doc.FindChildElement("b"));
  ASSERT_TRUE(doc.SetAttribute(doc.nGetChildPos(), "z", "4"));
  EXPECT_EQ(doc.sGetText(), "<r><a x=\"&lt;&quot;&amp;&apos;&gt;\" y=\"2\" n=\"-5\"/><b z=\"4\">t</b></r>");
  EXPECT_EQ(doc.GetAttribute(a, "x"), "<\"&'>");
  ExpectIndexMatchesText(doc);
}

// A child added to a self-closing element rewrites it with open and end tags. The attribute keeps
// its single quotes, and the space before "/" goes.
TEST(XmlBuild, AddingToAnEmptyElementOpensIt) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><e a='1' /></r>"));
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.FindElement("e"));
  ASSERT_TRUE(doc.AddElement("c", "", "x", NXml::kAddChild | NXml::kAddNoLineBreak));
  EXPECT_EQ(doc.sGetText(), "<r><e a='1'><c>x</c></e></r>");
  ExpectIndexMatchesText(doc);
}

// SetDocument reports the unclosed elements but keeps the text and indexes it, so finding and
// adding still work. No end tags are written for a or r.
TEST(XmlBuild, AddingInsideElementsNeverEnded) {
  CXmlDocument doc;
  EXPECT_FALSE(doc.SetDocument("<r><a>"));
  ASSERT_TRUE(doc.FindChildElement("a"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.AddElement("c", "", "x", NXml::kAddChild | NXml::kAddNoLineBreak));
  EXPECT_EQ(doc.sGetText(), "<r><a><c>x</c>");
  ExpectIndexMatchesText(doc);
}

TEST(XmlBuild, HostVariantData) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r/>"));
  ASSERT_TRUE(doc.FindElement());
  CHostVariant v = CHostVariant::FromInt64(-42);
  ASSERT_TRUE(doc.AddElement("n", "", v, NXml::kAddChild | NXml::kAddNoLineBreak));
  ASSERT_TRUE(doc.AddElement("t", "", CHostVariant("a&b"), NXml::kAddChild | NXml::kAddNoLineBreak));
  EXPECT_EQ(doc.sGetText(), "<r><n>-42</n><t>a&amp;b</t></r>");
}

TEST(XmlBuild, SubDocuments) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><a/></r>"));
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.FindElement("a"));
  // The sub-document goes in as given, single quotes kept, right after the main element, and its
  // root becomes main.
  ASSERT_TRUE(doc.AddSubDocument("<f x='1'><g>1</g><g>2</g></f>", NXml::kAddNoLineBreak));
  EXPECT_EQ(doc.GetTagName(), "f");
  ASSERT_TRUE(doc.FindChildElement("g"));
  ASSERT_TRUE(doc.FindChildElement("g"));
  EXPECT_EQ(doc.GetChildData(), "2");
  EXPECT_FALSE(doc.AddSubDocument("<x><y></x>"));
  EXPECT_FALSE(doc.AddSubDocument("<x/><y/>"));
  EXPECT_FALSE(doc.AddSubDocument(""));
  // With kAddChild it becomes the last child of f, preceded by "\r\n" because kAddNoLineBreak is
  // not set.
  ASSERT_TRUE(doc.AddSubDocument("<h/>", NXml::kAddChild));
  EXPECT_EQ(doc.sGetText(), "<r><a/><f x='1'><g>1</g><g>2</g>\r\n<h/></f></r>");
  ExpectIndexMatchesText(doc);
  std::string sSub;
  ASSERT_TRUE(doc.GetSubDocument(sSub, doc.nGetMainPos()));
  EXPECT_EQ(sSub, "<f x='1'><g>1</g><g>2</g>\r\n<h/></f>");
}

TEST(XmlBuild, RemoveElement) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r/>"));
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.IntoElement());
  for (const char* psz : {"a", "b", "c"}) ASSERT_TRUE(doc.AddElement(psz, "", "1"));
  ASSERT_TRUE(doc.AddElement("d", "", "", NXml::kAddChild));
  // Once c and its child are gone, the main position moves back to the previous sibling b.
  ASSERT_TRUE(doc.RemoveElement());  // c and its child
  EXPECT_EQ(doc.GetTagName(), "b");
  ExpectIndexMatchesText(doc);
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.FindElement("a"));
  ASSERT_TRUE(doc.RemoveElement());
  // With no previous sibling left, the main position becomes 0. Each removed element takes one
  // "\r\n" with it.
  EXPECT_EQ(doc.nGetMainPos(), 0u);  // it was the first
  EXPECT_EQ(doc.sGetText(), "<r>\r\n<b>1</b></r>");
  ExpectIndexMatchesText(doc);
  EXPECT_FALSE(doc.RemoveElement());
  ASSERT_TRUE(doc.AddElement("z"));  // the freed records are reused
  ExpectIndexMatchesText(doc);
}

// An element never closed runs to the end of the text, line break included:
// removing a sibling added after it takes that line break from its range too.
TEST(XmlBuild, RemovingAfterAnUnclosedElementKeepsItsLengthInTheText) {
  CXmlDocument doc;
  doc.SetDocument("<a>x\r\n");
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindElement());
  const std::uint32_t iOpen = doc.nGetMainPos();
  ASSERT_TRUE(doc.AddElement("b"));
  ASSERT_TRUE(doc.RemoveElement());
  // The unclosed element's recorded range must still end within the text after its sibling is
  // removed.
  const std::uint32_t nEnd = doc.nGetStart(iOpen) + doc.nGetLength(iOpen);
  EXPECT_LE(nEnd, doc.sGetText().size()) << doc.sGetText();
  std::string sSub;
  if (doc.GetSubDocument(sSub, iOpen)) {
    EXPECT_LE(sSub.size(), doc.sGetText().size());
  }
  ExpectIndexMatchesText(doc);
}

TEST(XmlBuild, SetDataReplacesContent) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><a>old<k/></a><b/><c>x</c></r>"));
  ASSERT_TRUE(doc.FindElement());
  ASSERT_TRUE(doc.FindChildElement("a"));
  // SetData replaces the whole content, child elements included, so "old<k/>" becomes "n&amp;w".
  ASSERT_TRUE(doc.SetData(doc.nGetChildPos(), "n&w"));
  ASSERT_TRUE(doc.FindChildElement("b"));
  ASSERT_TRUE(doc.SetData(doc.nGetChildPos(), "]]>", NXml::kAddCData));
  EXPECT_EQ(doc.sGetText(), "<r><a>n&amp;w</a><b><![CDATA[]]]]><![CDATA[>]]></b><c>x</c></r>");
  EXPECT_EQ(doc.GetChildData(), "]]>");
  ExpectIndexMatchesText(doc);
}

// Many edits at many places, each checked against a fresh parse.
TEST(XmlBuild, IndexStaysRightThroughEdits) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><a><b/></a><c>t</c></r>"));
  for (int i = 0; i < 40; ++i) {
    doc.ResetPosition();
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.IntoElement());
    for (int k = 0; k <= i % 3; ++k) doc.FindElement();
    switch (i % 5) {
      case 0:
        doc.AddElement("n", "", std::to_string(i));
        break;
      case 1:
        doc.AddElement("m", "p", "", NXml::kAddBefore | NXml::kAddNoEndTag);
        break;
      case 2:
        doc.AddSubDocument("<s><t>" + std::to_string(i) + "</t></s>", NXml::kAddChild);
        break;
      case 3:
        // Names alternate v1, v0, v1 as i runs 3, 8, 13, so a round can replace an attribute an
        // earlier round set on the same element.
        doc.SetAttribute(doc.nGetMainPos(), "v" + std::to_string(i % 2), "x" + std::to_string(i));
        break;
      case 4:
        doc.RemoveElement();
        break;
    }
    SCOPED_TRACE(i);
    ExpectIndexMatchesText(doc);
  }
}

}  // namespace
