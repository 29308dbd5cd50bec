// Decimal numbers read by the short exact path (up to 15 digits) and by the
// general conversion: both give the double from_chars gives for the same
// digits, around the 15-digit and 22-decimal limits and beyond them.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "json/json.h"

namespace {

// Builds exactly n random decimal digits: the string starts as n '0' bytes and each byte becomes
// '0' plus rng() % 10, so the result may begin with zeros.
std::string sDigits(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '0');
  for (char& c : s) c = static_cast<char>('0' + rng() % 10);
  return s;
}

// Each number is checked bit for bit against std::from_chars, so a conversion off by one unit in
// the last place fails; the decimal count reported must also equal the digits written after the
// point.
TEST(JsonNumbers, DecimalsMatchFromChars) {
  std::mt19937_64 rng(31);
  std::vector<std::string> aNumbers = {"0.0",
                                       "-0.0",
                                       "0.1",
                                       "123456789012345.6",
                                       "1.2345678901234567",
                                       "0.0000000000000000000001",
                                       "-0.00000000000000000000001",
                                       "9007199254740993.0",
                                       "48.8566140",
                                       "2.3522219"};
  for (int nCase = 0; nCase < 4000; ++nCase) {
    // Integer parts of 1 to 12 digits and fractions of 1 to 26 digits put cases on both sides of
    // the digit and decimal limits.
    std::size_t nInt = 1 + rng() % 12, nFrac = 1 + rng() % 26;
    std::string sInt = sDigits(rng, nInt);
    // A multi-digit integer part may not start with 0, since the parse table shows "007" read as
    // text, so a leading zero becomes 7; a lone '0' stays, giving values such as 0.5.
    if (nInt > 1 && sInt[0] == '0') sInt[0] = '7';
    aNumbers.push_back((rng() % 2 ? "-" : "") + sInt + "." + sDigits(rng, nFrac));
  }
  std::string sText = "[";
  for (const std::string& s : aNumbers) sText += s + ",";
  // Turns the last comma into the closing bracket; aNumbers is never empty, so back() is the final
  // comma.
  sText.back() = ']';
  NJSON::CJSON doc;
  ASSERT_TRUE(doc.bParse(sText));
  ASSERT_TRUE(doc.bFindElem());
  ASSERT_TRUE(doc.bIntoElem());
  for (const std::string& s : aNumbers) {
    ASSERT_TRUE(doc.bFindElem());
    double dExpected = 0, d = 0;
    std::from_chars(s.data(), s.data() + s.size(), dExpected);
    ASSERT_TRUE(doc.bGetDouble(d)) << s;
    // memcmp instead of ==, so 0.0 and -0.0 count as different and the sign of zero must match
    // too.
    EXPECT_EQ(std::memcmp(&d, &dExpected, sizeof d), 0) << s << " " << d << " " << dExpected;
    // For "48.8566140" the point is at index 2 and the size is 10, so 10 - 2 - 1 = 7 decimals are
    // expected; the trailing zero counts.
    EXPECT_EQ(doc.dwGetDecimals(), s.size() - s.find('.') - 1) << s;
  }
}

}  // namespace
