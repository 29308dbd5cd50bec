// Parsing: the result list for each kind of problem, lenient recovery, and
// hostile input (deep nesting, many attributes, truncation, NUL bytes, huge
// tags).
#include <gtest/gtest.h>

#include <string>

#include "xml/xmldocument.h"
#include "xmltestutil.h"

using NXml::CXmlDocument;

namespace {

// dwFlags defaults to 0, so most rows give only three fields.
struct SParseCase {
  const char* pszComment;
  std::string sText;
  std::string sError;  // GetError text; empty when well-formed
  std::uint32_t dwFlags = 0;
};

// Offsets are 0-based byte offsets into the text, and several problems are joined in the order
// found. Example: in "<a><b x='<'/></a>", the tag scan from 3 stops at the quoted '<' at 9, which
// is then parsed as a new tag. "<a>text" expects its end tag at 7, the length of the text.
const SParseCase kCases[] = {
    {"well-formed", "<a><b/><c x='1'>t</c></a>", ""},
    {"declaration, doctype, comment, PI, CDATA",
     "<?xml version=\"1.0\"?>\r\n<!DOCTYPE a [<!ENTITY e \"x\"> %p; <!-- c --><?p?>]><!-- c "
     "--><a><![CDATA[<b>]]><?p x?></a>",
     ""},
    {"stray end tag", "<a></b></a>", "lone end tag 'b' at offset 3"},
    {"two roots", "<a/><b/>", "root element has sibling"},
    {"empty text", "", "no root element"},
    {"only text and a comment", "hello <!-- x -->", "no root element"},
    {"start tag closed by the parent's end tag", "<a><b></a>",
     "start tag 'b' at offset 3 expecting end tag at offset 6"},
    {"start tag never closed", "<a>text", "start tag 'a' at offset 0 expecting end tag at offset 7"},
    {"< not followed by a name", "<a>< b</a>", "tag syntax error at offset 3 expecting tag name / ! or ?"},
    {"<! of nothing known", "<a><!x></a>", "tag syntax error at offset 3 expecting 'DOCTYPE' [ or -"},
    {"bad internal subset", "<!DOCTYPE a [ x ]><a/>",
     "tag syntax error at offset 14 expecting markup declaration"},
    {"<!- without second -", "<a><!-x></a>", "tag syntax error at offset 3 expecting - to begin comment"},
    {"<![ without CDATA", "<a><![CDAT[x]]></a>", "tag syntax error at offset 3 expecting 'CDATA'"},
    {"start tag cut by <", "<a><b x='1'</a>", "unterminated tag at offset 3"},
    {"< inside a quoted value", "<a><b x='<'/></a>",
     "unterminated tag at offset 3 tag syntax error at offset 9 expecting tag name / ! or ?"},
    {"comment never closed", "<a><!-- open",
     "unterminated tag at offset 3 start tag 'a' at offset 0 expecting end tag at offset 12"},
    {"end tag of other case", "<A></a>",
     "lone end tag 'a' at offset 3 start tag 'A' at offset 0 expecting end tag at offset 7"},
    {"end tag of other case, case ignored", "<A></a>", "", NXml::kDocIgnoreCase},
    {"lone < at the end", "<a/><", "unterminated tag at offset 4"},
};

// SetDocument returns true exactly when the expected message is empty. Flags are set before
// parsing because they change the result, as the two "<A></a>" rows show.
TEST(XmlParse, ResultListForEachProblem) {
  for (const SParseCase& c : kCases) {
    SCOPED_TRACE(c.pszComment);
    CXmlDocument doc;
    doc.SetDocFlags(c.dwFlags);
    EXPECT_EQ(doc.SetDocument(c.sText), c.sError.empty());
    EXPECT_EQ(doc.sGetError(), c.sError);
  }
}

// Each problem becomes one element. Here </b> is lone at 3, and c opens at 7 and is cut off at 10,
// where </a> begins.
TEST(XmlParse, ResultListAsXml) {
  CXmlDocument doc;
  doc.SetDocument("<a></b><c></a>");
  EXPECT_EQ(doc.sGetResultXml(),
            "<lone_end_tag tagname=\"b\" offset=\"3\"/>"
            "<unended_start_tag tagname=\"c\" offset=\"7\" offset2=\"10\"/>");
}

TEST(XmlParse, StaysNavigableAfterProblems) {
  CXmlDocument doc;
  // </x> is a lone end tag, so a stays open until </r>. The second root, s, stays reachable.
  EXPECT_FALSE(doc.SetDocument("<r><a>1</x><b>2</b></r><s>3</s>"));
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("a"));  // never ended: b is its child
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.FindChildElement("b"));
  EXPECT_EQ(doc.GetChildData(), "2");
  doc.ResetPosition();
  ASSERT_TRUE(doc.FindElement("s"));
  EXPECT_EQ(doc.GetData(), "3");
}

TEST(XmlParse, UnendedElementKeepsItsChildren) {
  CXmlDocument doc;
  // b is never closed. </a> still closes a, and c stays b's child.
  EXPECT_FALSE(doc.SetDocument("<a><b><c>x</c></a>"));
  ASSERT_TRUE(doc.FindElement("a"));
  ASSERT_TRUE(doc.FindChildElement("b"));
  EXPECT_TRUE(doc.bIsIllFormed(doc.nGetChildPos()));
  ASSERT_TRUE(doc.IntoElement());
  ASSERT_TRUE(doc.FindChildElement("c"));
  EXPECT_EQ(doc.GetChildData(), "x");
}

TEST(XmlParse, DeepNestingNeedsNoRecursion) {
  constexpr int kDepth = 100000;
  std::string s;
  for (int i = 0; i < kDepth; ++i) s += "<a>";
  s += "deep";
  for (int i = 0; i < kDepth; ++i) s += "</a>";
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument(s));
  int nDepth = 0;
  // Each pass finds the next a one level down and steps into it. The loop ends inside the
  // innermost a, where no element is left.
  while (doc.FindElement("a")) {
    ++nDepth;
    doc.IntoElement();
  }
  EXPECT_EQ(nDepth, kDepth);
  // Stepping out makes the innermost a the main position, so its text can be read.
  doc.OutOfElement();
  EXPECT_EQ(doc.GetData(), "deep");
  // Only the sizes of the printed tree and of the reparsed tree are compared.
  EXPECT_EQ(NXmlTest::sTree(doc).size(), NXmlTest::sReparsedTree(doc).size());
}

TEST(XmlParse, DeepNestingNeverClosedOrWithLoneEndTags) {
  constexpr int kDepth = 100000;
  std::string sOpen;
  for (int i = 0; i < kDepth; ++i) sOpen += "<a>";
  std::string sLone;
  for (int i = 0; i < kDepth; ++i) sLone += "</b>";
  // The first text has only open tags; the second adds 100000 lone end tags after them.
  for (const std::string& s : {sOpen, sOpen + sLone}) {
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetDocument(s));
    // The list keeps the first problems only; the count is complete.
    EXPECT_EQ(doc.results().aResults().size(), NXml::CResultList::kMaxParseProblems);
    EXPECT_GE(doc.results().nParseProblems(), static_cast<std::size_t>(kDepth));
    // The tree stays searchable despite the truncated list.
    EXPECT_TRUE(doc.FindDescendant("a", "first"));
  }
}

TEST(XmlParse, ManyAttributes) {
  constexpr int kCount = 100000;
  std::string s = "<a";
  // The tag gets 100000 attributes, from n0="0" to n99999="99999".
  for (int i = 0; i < kCount; ++i) s += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  s += "/>";
  CXmlDocument doc;
  ASSERT_TRUE(doc.SetDocument(s));
  ASSERT_TRUE(doc.FindElement());
  EXPECT_EQ(doc.GetAttribute(doc.nGetMainPos(), "n99999"), "99999");
  EXPECT_EQ(doc.GetAttributeName(doc.nGetMainPos(), kCount - 1), "n99999");
  EXPECT_EQ(doc.GetAttributeName(doc.nGetMainPos(), kCount), "");
}

TEST(XmlParse, EveryTruncationIsReportedAndSafe) {
  const std::string sFull =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"1\" b='2'><!-- c --><x:s>t &amp; u</x:s>"
      "<![CDATA[d]]><?p q?><e/></r>";
  // Every proper prefix is tried, from the empty text up to one byte short of the full text. Each
  // must fail with a message.
  for (std::size_t n = 0; n < sFull.size(); ++n) {
    SCOPED_TRACE(n);
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetDocument(sFull.substr(0, n)));
    EXPECT_FALSE(doc.sGetError().empty());
    // Every element found lies within the truncated text and starts with its own tag.
    const std::string sPart = sFull.substr(0, n);
    // Starting from index 0, the walk follows first children downward until nGetFirstChild returns
    // 0.
    for (std::uint32_t i = doc.nGetFirstChild(0); i; i = doc.nGetFirstChild(i)) {
      std::string sSub;
      ASSERT_TRUE(doc.GetSubDocument(sSub, i));
      EXPECT_EQ(sSub.rfind("<" + doc.GetTagName(i), 0), 0u) << sSub;
      EXPECT_NE(sPart.find(sSub), std::string::npos) << sSub;
      // The result is unused; the call only reads data of an element that may be cut off.
      doc.GetData(i);
    }
  }
  CXmlDocument doc;
  EXPECT_TRUE(doc.SetDocument(sFull));
}

TEST(XmlParse, NulBytesAndInvalidUtf8AreKeptAsData) {
  // The length of 13 is explicit because of the NUL byte. The text is 3 + 6 data bytes + 4.
  const std::string s("<a>x\0y\xC3(\xFF</a>", 13);
  CXmlDocument doc(NXml::kModeUtf8);
  ASSERT_TRUE(doc.SetDocument(s, NXml::kCodePageUtf8));
  ASSERT_TRUE(doc.FindElement("a"));
  EXPECT_EQ(doc.GetData(), std::string("x\0y\xC3(\xFF", 6));
}

// A start tag does not fit the 22-bit field from 4 MiB on: the element is
// marked ill-formed but stays readable.
TEST(XmlParse, StartTagOfFourMebibytesIsIllFormed) {
  // A value of 4u << 20 = 4194304 bytes pushes the start tag of a, at offset 3, past the limit.
  std::string sValue(4u << 20, 'v');
  CXmlDocument doc;
  EXPECT_FALSE(doc.SetDocument("<r><a b=\"" + sValue + "\">t</a></r>"));
  EXPECT_EQ(doc.sGetError(), "start tag at offset 3 longer than 4 MiB");
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("a"));
  EXPECT_TRUE(doc.bIsIllFormed(doc.nGetChildPos()));
  EXPECT_EQ(doc.GetChildData(), "t");
  // The oversized value is still read in full.
  EXPECT_EQ(doc.GetAttribute(doc.nGetChildPos(), "b"), sValue);

  CXmlDocument small;
  // The value is 4 MiB − 20 bytes, so with "<a b=\"" (6 bytes) and "\">" (2 bytes) the start tag
  // is 4 MiB − 12 bytes. That is under the limit, so this document is well-formed.
  EXPECT_TRUE(small.SetDocument("<a b=\"" + std::string((4u << 20) - 20, 'v') + "\">t</a>"));
}

}  // namespace
