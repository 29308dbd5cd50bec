// With a host installed, failures carry the French texts of the string table.
#include <gtest/gtest.h>

#include "tests/json/jsontest.h"
#include "tests/support/scopedhost.h"

namespace {

TEST(JsonMessages, TextsComeFromTheStringTable) {
  NTestSupport::CScopedHost host;
  NJSON::CJSON doc;
  EXPECT_FALSE(doc.bParse("[1,2}"));
  const std::string& s = doc.GetLastError().sErrorMessage();
  EXPECT_EQ(s.find('#'), std::string::npos) << s;  // no number left unresolved
  EXPECT_NE(s.find("position 4"), std::string::npos) << s;
  EXPECT_NE(s.find("[1,2 >>>><<<< }"), std::string::npos) << s;
  EXPECT_NE(s.find("\r\n"), std::string::npos) << s;

  ASSERT_TRUE(doc.bParse("{\"a\":1}"));
  EXPECT_FALSE(doc.bGoToPath("a/b[", true));
  EXPECT_NE(doc.GetLastError().sErrorMessage().find("'a/b['"), std::string::npos);
  EXPECT_FALSE(doc.bGoToChild(3));
  EXPECT_EQ(doc.GetLastError().sErrorMessage().find('#'), std::string::npos);
}

}  // namespace
