// Paths: steps, conditions, the one-match rule for arrays, and syntax errors.
#include <gtest/gtest.h>

#include "foundation/codepage.h"
#include "tests/json/jsontest.h"

using namespace NJSON;

namespace {

constexpr const char* kDoc =
    "{\"status\":\"OK\",\"Status\":\"ok\","
    "\"routes\":[{\"summary\":\"A6\",\"legs\":[{\"distance\":{\"value\":1234},\"steps\":["
    "{\"n\":1,\"t\":\"\xC9t\xE9\",\"m\":\"turn-left\"},{\"n\":2.50,\"t\":\"rue\",\"m\":\"straight\"},"
    "{\"n\":\"3\",\"t\":\"route\",\"m\":\"turn-right\"}]}]},"
    "{\"summary\":\"N7\",\"legs\":[]}],"
    "\"a/b\":{\"[x]\":true,\"q\\\"r\":1},\"grid\":[[{\"v\":1}],[{\"w\":2}]],\"e\":null}";

struct SPathCase {
  const char* pszPath;
  const char* pszResult;  // compact subtree, or "syntax" / "none"
};

const SPathCase kPaths[] = {
    {"status", "\"OK\""},
    {"/Status", "\"ok\""},
    {"", "<root>"},
    {"/", "<root>"},
    {"routes[summary=N7]/legs", "[]"},
    {"routes[summary=n7]/summary", "\"N7\""},   // case-blind
    {"routes/legs/distance/value", "1234"},     // arrays of one match
    {"routes/legs/steps[n=2.5]/t", "\"rue\""},  // 2.50 compared as a number
    {"routes/legs/steps[n=3]/t", "\"route\""},  // "3" reads as a number too
    {"routes/legs/steps[n>=2][n<3]/m", "\"straight\""},
    {"routes/legs/steps[t=ETE]/n", "1"},  // accent-blind
    {"routes/legs/steps[m^=TURN-L]/n", "1"},
    {"routes/legs/steps[m$=right]/n", "\"3\""},
    {"routes/legs/steps[m*=aig]/n", "2.50"},
    {"routes/legs/steps[@m!=straight][n<2]/t", "\"\xC9t\xE9\""},
    {"routes[legs/distance/value=1234]/summary", "\"A6\""},
    {"\"a/b\"/\"[x]\"", "true"},
    {"\"a/b\"/\"q\\\"r\"", "1"},
    {"*[\"[x]\"=true]/\"[x]\"", "true"},
    {"grid/w", "2"},  // an array of arrays
    {"e", "null"},
    // More than one match, or none.
    {"routes/summary", "none"},
    {"routes/legs/steps/n", "none"},
    {"routes/legs/steps[m^=turn]/n", "none"},
    {"*", "none"},
    {"missing", "none"},
    {"status/deeper", "none"},
    {"routes[summary=A6][summary=N7]", "none"},
    {"routes/legs/steps[missing=1]", "none"},
    // Syntax.
    {"a//b", "syntax"},
    {"a/", "syntax"},
    {"a[b=1", "syntax"},
    {"a[b]", "syntax"},
    {"a[=1]", "syntax"},
    {"a[b=\"1]", "syntax"},
    {"a=b", "syntax"},
    {"a*", "syntax"},
    {"a[b=c]x", "syntax"},
};

std::string GoTo(CJSON& doc, const char* pszPath) {
  if (!doc.bGoToPath(pszPath, true)) {
    std::uint32_t nCode = doc.GetLastError().dwErrorCode();
    std::string sText = doc.GetLastError().sErrorMessage();
    EXPECT_EQ(nCode, kErrPath);
    std::string sSyntax = NJsonTest::Message(kMsgPath, pszPath) + "\r\n" + NJsonTest::Message(kMsgPathSyntax);
    std::string sNone = NJsonTest::Message(kMsgPath, pszPath) + "\r\n" + NJsonTest::Message(kMsgPathNoMatch);
    return sText == sSyntax ? "syntax" : sText == sNone ? "none" : "?" + sText;
  }
  if (doc.dwGetKind() == kKindObject && doc.pszGetName() && !*doc.pszGetName() && doc.nGetChildCount() == 6)
    return "<root>";
  std::string s;
  EXPECT_TRUE(doc.bGetSubDoc(s, false));
  return s;
}

TEST(JsonPath, Table) {
  NText::SetAnsiCodePage(NText::kCodePage1252);
  CJSON doc;
  ASSERT_TRUE(doc.bParse(kDoc));
  for (const SPathCase& c : kPaths) EXPECT_EQ(GoTo(doc, c.pszPath), c.pszResult) << c.pszPath;
}

TEST(JsonPath, FromTheCursorOrTheRoot) {
  CJSON doc;
  ASSERT_TRUE(doc.bParse(kDoc));
  ASSERT_TRUE(doc.bGoToPath("routes[summary=A6]/legs/distance", true));
  ASSERT_TRUE(doc.bGoToPath("value", false));
  EXPECT_EQ(doc.GetValue().sText(), "1234");
  EXPECT_FALSE(doc.bGoToPath("status", false));
  EXPECT_EQ(doc.GetValue().sText(), "1234");  // unchanged on failure
  ASSERT_TRUE(doc.bGoToPath("status", true));
  // The cursor lands inside the node's container, so the walk can go on.
  ASSERT_TRUE(doc.bFindElem());
  EXPECT_STREQ(doc.pszGetName(), "Status");
  // From the container when nothing is current.
  EXPECT_FALSE(doc.bGoToPath("/a/b", true));
  ASSERT_TRUE(doc.bGoToPath("\"a/b\"", true));
  ASSERT_TRUE(doc.bIntoElem());
  ASSERT_TRUE(doc.bGoToPath("\"[x]\"", false));
  EXPECT_TRUE(doc.GetValue().bGetBool());
}

// Walking arrays must leave no saved positions behind: a long loop of
// lookups would otherwise grow the document.
TEST(JsonPath, RepeatedWalksLeaveNothingBehind) {
  CJSON doc;
  ASSERT_TRUE(doc.bParse(kDoc));
  ASSERT_TRUE(doc.bSavePos("mine"));
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(doc.bGoToPath("routes/legs/steps[n=3]/t", true));
  EXPECT_TRUE(doc.bRestorePos("mine"));
  EXPECT_FALSE(doc.bRestorePos("s-1-pos-xpath-temp"));
}

}  // namespace
