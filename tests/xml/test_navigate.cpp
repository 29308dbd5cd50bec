// Cursor moves, finds with the prefix and case rules, reads, saved positions
// and the descendant searches.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "xml/xmldocument.h"

using NXml::CXmlDocument;

namespace {

// Reads a fixture from the source tree. WS_SOURCE_DIR comes from the build. A missing file yields
// an empty string, which then fails to parse.
std::string sReadData(const char* pszName) {
  std::ifstream f(std::string(WS_SOURCE_DIR) + "/tests/data/xml/" + pszName, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// dwDocFlags are set before parsing. pszName and pszPrefix are passed to FindElement as given.
struct SFindCase {
  std::uint32_t dwDocFlags;
  const char* pszName;
  const char* pszPrefix;
  const char* pszFound;  // tag found, "" for none
};

// The table encodes these rules. With no flags, a plain name matches only an unprefixed tag,
// unless a prefix is given to join it. kDocIgnorePrefix compares the part after ':', but a given
// prefix must still match. kDocIgnoreCase applies to the prefix and the name alike. An empty name
// takes the next element.
TEST(XmlFind, PrefixAndCaseRules) {
  const SFindCase kCases[] = {
      {0, "X509Data", "", ""},
      {0, "X509Data", "ds", "ds:X509Data"},
      {0, "ds:X509Data", "", "ds:X509Data"},
      {0, "ds:X509Data", "xx", "ds:X509Data"},  // a name with ":" ignores the prefix
      {NXml::kDocIgnorePrefix, "X509Data", "", "ds:X509Data"},
      {NXml::kDocIgnorePrefix, "X509Data", "xx", ""},
      {NXml::kDocIgnorePrefix, "Plain", "", "Plain"},
      {0, "x509data", "ds", ""},
      {NXml::kDocIgnoreCase, "x509data", "DS", "ds:X509Data"},
      {NXml::kDocIgnoreCase | NXml::kDocIgnorePrefix, "X509DATA", "", "ds:X509Data"},
      {0, "X509", "ds", ""},  // the name must end where the tag name ends
      {0, "Plai", "", ""},
      {0, "", "", "ds:X509Data"},  // any element
  };
  for (const SFindCase& c : kCases) {
    SCOPED_TRACE(std::string(c.pszName) + " / " + c.pszPrefix + " / flags " + std::to_string(c.dwDocFlags));
    CXmlDocument doc;
    doc.SetDocFlags(c.dwDocFlags);
    // Each case builds a fresh document, so flags from one row never reach the next.
    ASSERT_TRUE(doc.SetDocument("<r><ds:X509Data a='1'/><Plain/></r>"));
    ASSERT_TRUE(doc.FindElement("r"));
    ASSERT_TRUE(doc.IntoElement());
    // Inside r there is no main position yet, so the search starts at r's first child.
    bool bFound = doc.FindElement(c.pszName, c.pszPrefix);
    // A non-empty expected tag means the find must succeed.
    EXPECT_EQ(bFound, *c.pszFound != 0);
    if (bFound) {
      EXPECT_EQ(doc.svGetTagName(doc.nGetMainPos()), c.pszFound);
    }
  }
}

TEST(XmlFind, FindElementGoesForwardAndFailureKeepsCursor) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><a>1</a><b>2</b><a>3</a></r>"));
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetData(), "1");
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetData(), "3");
  // nGetMainPos returns an element index; 0 means no main position, as shown further down in this
  // file.
  std::uint32_t iMain = doc.nGetMainPos();
  EXPECT_FALSE(doc.FindElement("b"));  // only after the main position
  EXPECT_EQ(doc.nGetMainPos(), iMain);
  ASSERT_TRUE(doc.OutOfElement());
  EXPECT_EQ(doc.GetTagName(), "r");
  // Stepping out makes r the main position, and the element that was main (the second a) becomes
  // the child position.
  EXPECT_EQ(doc.nGetChildPos(), iMain);
  EXPECT_FALSE(doc.OutOfElement());  // top level
  doc.ResetPosition();
  EXPECT_FALSE(doc.IntoElement());  // no main position
}

// With no main position, FindChildElement first takes the first top-level element as main and then
// searches among its children.
TEST(XmlFind, FindChildElementWithoutMainPosition) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><h><s>1</s><m>2</m></h><b/></r>"));
  ASSERT_TRUE(doc.FindChildElement("h"));  // takes r as the main position first
  EXPECT_EQ(doc.GetTagName(), "r");
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.IntoElement());
  EXPECT_EQ(doc.nGetMainPos(), 0u);
  // Worked case: inside r there is no main position, so h becomes main, and m is then found among
  // h's children.
  ASSERT_TRUE(doc.FindChildElement("m"));  // h, the first element inside r, becomes main
  EXPECT_EQ(doc.GetTagName(), "h");
  EXPECT_EQ(doc.GetChildData(), "2");
  // s comes before the child position m, so it is not found.
  EXPECT_FALSE(doc.FindChildElement("s"));  // only after the child position
  // IntoElement makes the child position, m, the new main position.
  ASSERT_TRUE(doc.IntoElement());
  EXPECT_EQ(doc.GetTagName(), "m");
}

// GetData joins r's own text and skips comments, processing instructions and child elements: "x
// <", then "&lt;raw" taken raw from CDATA, then "y" and the decoded &uuml;. GetElementContent, by
// contrast, returns the raw text between the tags.
TEST(XmlRead, DataAttributesAndContent) {
  CXmlDocument doc(NXml::kModeUtf8);
  ASSERT_TRUE(
      doc.SetDocument("<r a=\"1 &amp; 2\" b='&#233;&#xE9;&eacute;' c=\"&bogus; &amp\" d = \"sp\">"
                      "x &lt;<![CDATA[&lt;raw]]><!-- skip --><k>child</k><?pi?>y&uuml;</r>",
                      NXml::kCodePageUtf8));
  ASSERT_TRUE(doc.FindElement("r"));
  std::uint32_t i = doc.nGetMainPos();
  EXPECT_EQ(doc.GetData(), "x <&lt;rawy\xC3\xBC");
  EXPECT_EQ(doc.GetAttribute(i, "a"), "1 & 2");
  // The decimal, hex and named forms of the same character each give the same two UTF-8 bytes.
  EXPECT_EQ(doc.GetAttribute(i, "b"), "\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(doc.GetAttribute(i, "c"), "&bogus; &amp");  // not understood: kept
  EXPECT_EQ(doc.GetAttribute(i, "d"), "sp");
  bool bFound = true;
  EXPECT_EQ(doc.GetAttribute(i, "missing", bFound), "");
  EXPECT_FALSE(bFound);
  std::string sValue = "old";
  // The string overload clears its output on a miss, so "old" does not survive.
  EXPECT_FALSE(doc.GetAttribute(i, "A", sValue));  // names are case-sensitive by default
  EXPECT_EQ(sValue, "");
  EXPECT_EQ(doc.GetAttributeName(i, 0), "a");
  EXPECT_EQ(doc.GetAttributeName(i, 3), "d");
  // Indexes count attributes from 0 in tag order. One past the last index gives "".
  EXPECT_EQ(doc.GetAttributeName(i, 4), "");
  EXPECT_EQ(doc.GetElementContent(i), "x &lt;<![CDATA[&lt;raw]]><!-- skip --><k>child</k><?pi?>y&uuml;");
  std::string sSub;
  ASSERT_TRUE(doc.FindChildElement("k"));
  ASSERT_TRUE(doc.GetSubDocument(sSub, doc.nGetChildPos()));
  EXPECT_EQ(sSub, "<k>child</k>");
  // An index that names no element makes GetSubDocument fail.
  EXPECT_FALSE(doc.GetSubDocument(sSub, 12345));
}

// In ANSI mode, references decode to windows-1252 bytes. Numeric and named forms of the same
// character give the same byte, and a character with no windows-1252 form becomes '?'.
TEST(XmlRead, EntitiesInAnsiMode) {
  CXmlDocument doc;  // Windows-1252
  ASSERT_TRUE(doc.SetDocument("<r>&uuml;&#8364;&euro;&#x3A9;&#65;</r>"));
  ASSERT_TRUE(doc.FindElement());
  EXPECT_EQ(doc.GetData(), "\xFC\x80\x80?A");  // omega has no ANSI form
}

TEST(XmlRead, EmptyAndSelfClosedElements) {
  CXmlDocument doc;
  // The self-closed form, the empty pair and whitespace-only content are each read as written,
  // without trimming.
  ASSERT_TRUE(doc.SetDocument("<r><a/><b></b><c>  </c></r>"));
  ASSERT_TRUE(doc.FindElement());
  for (const char* psz : {"a", "b"}) {
    ASSERT_TRUE(doc.FindChildElement(psz));
    EXPECT_EQ(doc.GetChildData(), "");
    EXPECT_EQ(doc.GetElementContent(doc.nGetChildPos()), "");
  }
  ASSERT_TRUE(doc.FindChildElement("c"));
  EXPECT_EQ(doc.GetChildData(), "  ");
}

TEST(XmlRead, TagNameWithoutPrefix) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<ds:Signature/>"));
  ASSERT_TRUE(doc.FindElement());
  EXPECT_EQ(doc.GetTagName(doc.nGetMainPos()), "ds:Signature");
  // Passing true strips the prefix. The flag set below has the same effect on the form without
  // arguments, which reads the main position.
  EXPECT_EQ(doc.GetTagName(doc.nGetMainPos(), true), "Signature");
  doc.SetDocFlags(NXml::kDocIgnorePrefix);
  EXPECT_EQ(doc.GetTagName(), "Signature");
}

TEST(XmlSearch, FindDescendantInEbicsResponse) {
  CXmlDocument doc(NXml::kModeUtf8);
  doc.SetDocFlags(NXml::kDocIgnorePrefix);
  ASSERT_TRUE(doc.SetDocument(sReadData("ebics_response.xml"), NXml::kCodePageUtf8)) << doc.sGetError();
  // FindDescendant matched "mutable" from "MUTABLE" without kDocIgnoreCase. The second argument
  // saves the found position under that name, so RestorePosition can bring it back after
  // ResetPosition.
  ASSERT_TRUE(doc.FindDescendant("MUTABLE", "m"));
  EXPECT_EQ(doc.GetTagName(), "mutable");
  doc.ResetPosition();
  ASSERT_TRUE(doc.RestorePosition("m"));
  ASSERT_TRUE(doc.FindChildElement("ReturnCode"));
  EXPECT_EQ(doc.GetChildData(), "000000");
  // The first in document order: the one in the header, not in the body.
  ASSERT_TRUE(doc.FindDescendant("ReturnCode", ""));
  EXPECT_EQ(doc.GetTagName(doc.nGetParentPos()), "mutable");
  // Local names under the prefix flag.
  ASSERT_TRUE(doc.FindDescendant("SignatureValue", ""));
  EXPECT_EQ(doc.GetData(), "c2lnbmF0dXJl");
  // A failed search saves nothing under its name.
  EXPECT_FALSE(doc.FindDescendant("nothing", "x"));
  EXPECT_FALSE(doc.RestorePosition("x"));
}

TEST(XmlSearch, FindDescendantIgnoresAccents) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><a><Reponse>1</Reponse></a></r>"));
  // The tag is matched even though the case differs and the searched name has the byte C9 where
  // the tag has 'e'.
  ASSERT_TRUE(doc.FindDescendant("r\xC9PONSE", ""));
  EXPECT_EQ(doc.GetData(), "1");
}

TEST(XmlSearch, FindDescendantElemStaysBelowAndAfter) {
  CXmlDocument doc;
  // SetDocument reports the second root but still builds both, so navigation goes on.
  EXPECT_FALSE(
      doc.SetDocument("<r><t>0</t><a><x><t>1</t></x></a><b><t>2</t></b></r><t>top</t>"));  // two roots
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.FindElement("a"));
  // The search runs below the main position a, in document order. It found "t" from "T".
  ASSERT_TRUE(doc.bFindDescendantElem("T"));
  EXPECT_EQ(doc.GetData(), "1");
  // From there on, after it and never above a (its level ends with b).
  ASSERT_TRUE(doc.RestorePosition("s-bFindDescendantElem-root"));
  ASSERT_TRUE(doc.FindElement("b"));
  ASSERT_TRUE(doc.bFindDescendantElem("t"));
  EXPECT_EQ(doc.GetData(), "2");
  // Below b nothing is left, and the top-level t lies outside r.
  EXPECT_FALSE(doc.bFindDescendantElem("t"));  // "top" is above
  // Without a main position the walk covers the current level.
  doc.ResetPosition();
  ASSERT_TRUE(doc.bFindDescendantElem("t"));
  EXPECT_EQ(doc.GetData(), "0");
}

TEST(XmlSearch, SavedPositions) {
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument("<r><a><x/></a><b/></r>"));
  // An empty name cannot be saved, and a name never saved cannot be restored.
  EXPECT_FALSE(doc.SavePosition(""));
  EXPECT_FALSE(doc.RestorePosition("none"));
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("a"));
  ASSERT_TRUE(doc.SavePosition("p"));
  ASSERT_TRUE(doc.FindChildElement("b"));
  ASSERT_TRUE(doc.SavePosition("p"));  // replaces
  doc.ResetPosition();
  ASSERT_TRUE(doc.RestorePosition("p"));
  EXPECT_EQ(doc.GetTagName(doc.nGetChildPos()), "b");
  // A position whose element was removed no longer restores.
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.SavePosition("b"));
  // After IntoElement, b is the main position, and that is the element removed.
  ASSERT_TRUE(doc.RemoveElement());
  EXPECT_FALSE(doc.RestorePosition("b"));
  doc.SetDocFlags(NXml::kDocReadStream);
  // Under kDocReadStream, SavePosition refuses.
  EXPECT_FALSE(doc.SavePosition("q"));
}

}  // namespace
