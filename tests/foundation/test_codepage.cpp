#include <gtest/gtest.h>

#include "foundation/codepage.h"

using namespace NText;

namespace {

struct SUtf8Case {
  const char* pszComment;
  std::string sIn;
  std::u16string wExpected;
};

}  // namespace

TEST(CodePage, Utf8DecodingReplacesEachInvalidSubpart) {
  const SUtf8Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two-byte", "\xC3\xA9", u"\u00E9"},
      {"three-byte euro", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte -> surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"truncated at end", "ab\xE2\x82", u"ab\uFFFD"},
      {"truncated mid-text", "\xE2\x82z", u"\uFFFDz"},
      {"F5 and FF", "\xF5\xFF", u"\uFFFD\uFFFD"},
      {"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.sIn), c.wExpected) << c.pszComment;
    EXPECT_EQ(IsValidUtf8(c.sIn), c.wExpected.find(u'\uFFFD') == std::u16string::npos) << c.pszComment;
  }
}

TEST(CodePage, WideToUtf8RoundTripAndLoneSurrogate) {
  std::u16string w = u"x\u00E9\u20AC\U0001F600";
  EXPECT_EQ(WideToUtf8(w), "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(w)), w);
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(CodePage, Cp1252AllBytesRoundTrip) {
  std::string s;
  for (int i = 1; i < 256; ++i) s += static_cast<char>(i);
  std::u16string w = AnsiToWide(s);
  ASSERT_EQ(w.size(), 255u);
  EXPECT_EQ(w[0x80 - 1], u'\u20AC');
  EXPECT_EQ(w[0x9F - 1], u'\u0178');
  EXPECT_EQ(w[0x81 - 1], u'\u0081');
  EXPECT_EQ(w[0xE9 - 1], u'\u00E9');
  std::string sBack;
  EXPECT_TRUE(WideToAnsi(w, sBack));
  EXPECT_EQ(sBack, s);
}

TEST(CodePage, UnmappableBecomesQuestionMark) {
  std::string s;
  EXPECT_FALSE(WideToAnsi(u"a\u0100b\U0001F600c", s));
  EXPECT_EQ(s, "a?b?c");
  EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"), "caf\xE9 \x80 ?");
  EXPECT_EQ(AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(CodePage, RecodeThroughIconvAndUnknownCodePage) {
  std::string s;
  // Windows-1251 "Привет" to UTF-8 and back.
  const std::string s1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
  ASSERT_TRUE(Recode(s1251, 1251, kCodePageUtf8, s));
  EXPECT_EQ(s, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
  std::string sBack;
  ASSERT_TRUE(Recode(s, kCodePageUtf8, 1251, sBack));
  EXPECT_EQ(sBack, s1251);
  // Latin-1 has no euro sign.
  ASSERT_TRUE(
      Recode("\x80"
             "a",
             kCodePage1252, 28591, s));
  EXPECT_EQ(s, "?a");
  // Invalid GBK bytes decode to U+FFFD and go on.
  ASSERT_TRUE(Recode("\xFFz\x81", 936, kCodePageUtf8, s));
  EXPECT_EQ(s, "\xEF\xBF\xBDz\xEF\xBF\xBD");
  // UTF-16LE in the built-in path.
  ASSERT_TRUE(Recode("A\xC3\xA9", kCodePageUtf8, kCodePageUtf16LE, s));
  EXPECT_EQ(s, std::string("A\0\xE9\0", 4));
  s = "keep";
  EXPECT_FALSE(Recode("abc", 4242, kCodePageUtf8, s));
  EXPECT_TRUE(s.empty());
  std::string sInPlace = "\xE9";
  EXPECT_TRUE(RecodeInPlace(sInPlace, kCodePage1252, kCodePageUtf8));
  EXPECT_EQ(sInPlace, "\xC3\xA9");
}

TEST(CodePage, OtherAnsiCodePage) {
  SetAnsiCodePage(1251);
  EXPECT_EQ(AnsiToUtf8("\xCF"), "\xD0\x9F");
  EXPECT_EQ(Utf8ToAnsi("\xC3\xA9"), "?");
  SetAnsiCodePage(kCodePage1252);
  EXPECT_EQ(AnsiCodePage(), kCodePage1252);
}
