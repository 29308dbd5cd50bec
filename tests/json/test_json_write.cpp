// Writing: indented and compact forms, number forms, escaping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/jsonwriter.h"
#include "tests/json/jsontest.h"

using namespace NJSON;

namespace {

// bGetDoc indents with tabs, ends lines with CRLF, puts a blank after each colon and writes empty
// containers as {} and [] on one line; 1.50 keeps its two decimals.
TEST(JsonWrite, IndentedDocument) {
  CJSON doc;
  ASSERT_TRUE(doc.bParse("{'a':1.50,\"b\":[1,{},[]],\"c\":{\"d\":\"x\"}}"));
  std::string s;
  ASSERT_TRUE(doc.bGetDoc(s));
  EXPECT_EQ(s,
            "{\r\n\t\"a\": 1.50,\r\n\t\"b\": [\r\n\t\t1,\r\n\t\t{},\r\n\t\t[]\r\n\t],\r\n"
            "\t\"c\": {\r\n\t\t\"d\": \"x\"\r\n\t}\r\n}");
  ASSERT_TRUE(doc.bGoToPath("b", true));
  // With true the subtree is indented from level 0 whatever its depth in the document.
  ASSERT_TRUE(doc.bGetSubDoc(s, true));  // without its own name, from level 0
  EXPECT_EQ(s, "[\r\n\t1,\r\n\t{},\r\n\t[]\r\n]");
  ASSERT_TRUE(doc.bGetSubDoc(s, false));
  EXPECT_EQ(s, "[1,{},[]]");
}

TEST(JsonWrite, Errors) {
  CJSON doc;
  std::string s = "stale";
  EXPECT_FALSE(doc.bGetDoc(s));
  // A failed write empties the output instead of leaving its old content.
  EXPECT_EQ(s, "");
  EXPECT_EQ(doc.GetLastError().dwErrorCode(), kErrNoRoot);
  EXPECT_EQ(doc.GetLastError().sErrorMessage(), NJsonTest::Message(kMsgWrite, kMsgNoRootToWrite));
  ASSERT_TRUE(doc.bParse("[1]"));
  EXPECT_FALSE(doc.bGetSubDoc(s, false));  // nothing current yet
  EXPECT_EQ(doc.GetLastError().dwErrorCode(), kErrCursor);
}

// dwDecimals is the number of decimals to write, or kNoDecimals to let AppendDouble choose a form
// that keeps every digit needed, as 0.1 + 0.2 shows.
struct SDoubleCase {
  double d;
  std::uint32_t dwDecimals;
  const char* pszText;
};

TEST(JsonWrite, NumberForms) {
  const SDoubleCase kCases[] = {
      {1.5, 2, "1.50"},
      {2.0, kNoDecimals, "2"},
      {2.0, 0, "2"},
      {1e-7, kNoDecimals, "1e-07"},  // "%.6f" would have written 0
      {0.1 + 0.2, kNoDecimals, "0.30000000000000004"},
      {1e21, kNoDecimals, "1e+21"},  // the exponent keeps its digits
      {-123456.25, kNoDecimals, "-123456.25"},
      {0.125, 1, "0.1"},
      {1e300, 2, nullptr},  // fixed notation, 301 digits and two decimals
      {std::numeric_limits<double>::quiet_NaN(), kNoDecimals, "null"},
      {std::numeric_limits<double>::infinity(), 3, "null"},
  };
  for (const SDoubleCase& c : kCases) {
    std::string s;
    AppendDouble(s, c.d, c.dwDecimals);
    if (c.pszText)
      EXPECT_EQ(s, c.pszText) << c.d;
    else
      EXPECT_EQ(s.size(), 304u) << s;
  }
}

TEST(JsonWrite, DoublesWithManyDecimalsReadBack) {
  CJSON doc;
  std::string sIn = "[0." + std::string(90, '1') + "]";
  ASSERT_TRUE(doc.bParse(sIn));
  ASSERT_TRUE(doc.bFindElem());
  std::string s;
  ASSERT_TRUE(doc.bGetSubDoc(s, false));
  // All 90 decimals are written back as read, so the output is exactly as long as the input.
  ASSERT_EQ(s.size(), sIn.size());
  // Both are compared by value after dropping the opening bracket; stod stops at the closing one.
  EXPECT_EQ(std::stod(s.substr(1)), std::stod(sIn.substr(1)));
}

TEST(JsonWrite, TextsAndNamesEscaped) {
  std::string s;
  AppendQuoted(s, "a\"b\\c/d\ne\rf\tg\bh\x01");
  // Quote, backslash, slash, newline, carriage return and tab are escaped, while \b and \x01 are
  // written as raw bytes.
  EXPECT_EQ(s, "\"a\\\"b\\\\c\\/d\\ne\\rf\\tg\bh\x01\"");
  CJSON doc;
  ASSERT_TRUE(doc.bParse("{\"k\\\"e\\ny\":\"v\"}"));
  ASSERT_TRUE(doc.bFindElem());
  ASSERT_TRUE(doc.bGetSubDoc(s, false));
  EXPECT_EQ(s, "{\"k\\\"e\\ny\":\"v\"}");
}

}  // namespace
