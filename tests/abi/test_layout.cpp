/*
 * Checks CHostVariant: that reading an unsigned number from text switches the tag to HV_UINT64 on
 * success and leaves HV_TEXT on failure, and the text each stored kind produces. Lists of rows are
 * quoted with doubled inner quotes, separated by ';' and ended by CRLF, and an error variant
 * refuses text but keeps its code.
 */
#include <gtest/gtest.h>

#include "webservice/hostvariant.h"
#include "webservice/statusrecord.h"

// Covers decimal text, "0x" hex, the "0z" form, a trailing '|' with nothing after it, and a value
// one past the 64-bit maximum, which fails.
TEST(HostVariant, NumberFromTextConvertsInPlace) {
  struct Case {
    const char* psz;
    bool bOk;
    std::uint64_t n;
  } cases[] = {
      {"16007", true, 16007}, {"0x1F", true, 31}, {"0zV", true, 31}, {"12|", true, 12},
      {"12|3", false, 0},     {"", false, 0},     {"abc", false, 0}, {"18446744073709551616", false, 0},
  };
  for (const Case& c : cases) {
    CHostVariant v(c.psz);
    std::uint64_t n = 0;
    EXPECT_EQ(v.bGetUInt64(n), c.bOk) << c.psz;
    if (c.bOk) {
      EXPECT_EQ(n, c.n) << c.psz;
      EXPECT_EQ(v.nTag(), HV_UINT64);
    } else {
      EXPECT_EQ(v.nTag(), HV_TEXT);
    }
  }
}

TEST(HostVariant, TextForms) {
  CHostVariant v;
  v.SetDouble(1.5);
  EXPECT_EQ(v.sText(), "1.500000");
  v.SetDouble(1e300);
  EXPECT_EQ(v.sText(), "1.000000e+300");
  v.SetBool(true);
  EXPECT_EQ(v.sText(), "1");
  v.SetInt64(-5);
  EXPECT_EQ(v.sText(), "-5");
  SSystemTime st{2026, 3, 4, 5, 6, 7, 8, 9};
  v.SetDateTime(st);
  EXPECT_EQ(v.sText(), "20260305060708");
  SSystemTime d{0, 0, 0, 4, 3, 0, 0, 0};
  v.SetDateTime(d, HV_TIME);
  EXPECT_EQ(v.sText(), "990000");
  std::vector<CHostVariant> row{CHostVariant("a\"b"), CHostVariant("c")};
  CHostVariant vRow;
  vRow.SetList(row);
  std::vector<CHostVariant> rows{vRow, vRow};
  v.SetList(rows, HV_ROWS);
  EXPECT_EQ(v.sText(), "\"a\"\"b\";\"c\"\r\n\"a\"\"b\";\"c\"\r\n");
  v.SetError(7, "bad");
  std::string s;
  EXPECT_FALSE(v.bGetText(s));
  EXPECT_EQ(v.dwErrorCode(), 7u);
}
