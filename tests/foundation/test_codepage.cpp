/*
 * Tests the code-page conversions: UTF-8 decoding with replacement characters, UTF-16 to UTF-8
 * with lone surrogates, the Windows-1252 table in both directions, lossy output as '?', recoding
 * between numbered code pages, and a process-wide ANSI code page. Tests that call SetAnsiCodePage
 * set it back to 1252 at the end, and the later tests assert 1252 first, so they depend on that
 * restore. The one-pass 1252-to-UTF-8 conversions, with and without dropped characters, are
 * checked byte for byte against the conversion through UTF-16.
 */
#include <gtest/gtest.h>

#include <random>

#include "foundation/codepage.h"

using namespace NText;

namespace {

struct SUtf8Case {
  const char* pszComment;
  std::string sIn;
  std::u16string wExpected;
};

}  // namespace

// Each maximal invalid subpart becomes one U+FFFD. A well-started but truncated sequence is one
// replacement, while a bad lead byte and each continuation after it are replaced separately.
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
    // No input contains a real U+FFFD, so a text counts as valid exactly when decoding needed no
    // replacement.
    EXPECT_EQ(IsValidUtf8(c.sIn), c.wExpected.find(u'\uFFFD') == std::u16string::npos) << c.pszComment;
  }
}

TEST(CodePage, WideToUtf8RoundTripAndLoneSurrogate) {
  std::u16string w = u"x\u00E9\u20AC\U0001F600";
  EXPECT_EQ(WideToUtf8(w), "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(w)), w);
  // An unpaired high or low surrogate is written as the UTF-8 form of U+FFFD, and the following
  // character is kept.
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800)) + u"a"),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(CodePage, Cp1252AllBytesRoundTrip) {
  std::string s;
  // Bytes 1 to 255, leaving out NUL, so w[i-1] holds the code unit for byte i.
  for (int i = 1; i < 256; ++i) s += static_cast<char>(i);
  std::u16string w = AnsiToWide(s);
  ASSERT_EQ(w.size(), 255u);
  EXPECT_EQ(w[0x80 - 1], u'\u20AC');
  EXPECT_EQ(w[0x9F - 1], u'\u0178');
  // Byte 0x81 maps to U+0081, so it round-trips along with the defined bytes.
  EXPECT_EQ(w[0x81 - 1], u'\u0081');
  EXPECT_EQ(w[0xE9 - 1], u'\u00E9');
  std::string sBack;
  EXPECT_TRUE(WideToAnsi(w, sBack));
  EXPECT_EQ(sBack, s);
}

TEST(CodePage, UnmappableBecomesQuestionMark) {
  std::string s;
  // A false return still fills the output, with '?' for each character that has no mapping. A
  // surrogate pair counts as one character.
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
  // An unknown code page number fails and clears the output instead of leaving the old text.
  EXPECT_FALSE(Recode("abc", 4242, kCodePageUtf8, s));
  EXPECT_TRUE(s.empty());
  std::string sInPlace = "\xE9";
  EXPECT_TRUE(RecodeInPlace(sInPlace, kCodePage1252, kCodePageUtf8));
  EXPECT_EQ(sInPlace, "\xC3\xA9");
}

TEST(CodePage, OtherAnsiCodePage) {
  // The setting changes both directions. A character the new page lacks becomes '?'.
  SetAnsiCodePage(1251);
  EXPECT_EQ(AnsiToUtf8("\xCF"), "\xD0\x9F");
  EXPECT_EQ(Utf8ToAnsi("\xC3\xA9"), "?");
  // Restored so the later tests, which assert 1252, still hold.
  SetAnsiCodePage(kCodePage1252);
  EXPECT_EQ(AnsiCodePage(), kCodePage1252);
}

namespace {

// The conversion through UTF-16 that the one-pass Windows-1252 path must
// match byte for byte, with the dropped ASCII characters removed afterwards.
std::string sThroughWide(std::string_view s, std::string_view sDropped) {
  std::u16string w;
  EXPECT_TRUE(CodePageToWide(s, kCodePage1252, w));
  std::string sOut = WideToUtf8(w);
  // Only the characters in sDropped are removed after conversion, so callers pass just its ASCII
  // members.
  std::erase_if(sOut, [&](char c) { return sDropped.find(c) != std::string_view::npos; });
  return sOut;
}

}  // namespace

TEST(CodePage, Cp1252OnePassMatchesWidePathForEveryByte) {
  // Fails at once if an earlier test left another ANSI page set.
  ASSERT_EQ(AnsiCodePage(), kCodePage1252);
  std::string sAll;
  for (int i = 0; i < 256; ++i) {
    std::string s(1, static_cast<char>(i));
    // Every single byte, NUL included, must convert alike on both paths.
    EXPECT_EQ(AnsiToUtf8(s), sThroughWide(s, "")) << "byte " << i;
    sAll += s;
  }
  // Whole words of plain bytes, words with one special byte, and a tail.
  sAll += "0123456789abcdefghij";
  EXPECT_EQ(AnsiToUtf8(sAll), sThroughWide(sAll, ""));
  EXPECT_EQ(AnsiToUtf8(""), "");
}

TEST(CodePage, AnsiToUtf8DroppingMatchesConvertThenErase) {
  ASSERT_EQ(AnsiCodePage(), kCodePage1252);
  // Mostly printable text with line ends, tabs, accents, the 0x80-0x9F block
  // and NUL, at every length up to a few words, so that each byte position in
  // an eight-byte word and in the tail meets every kind of byte.
  const std::string sAlphabet = std::string("<Nm>Soci\xe9t\xe9 \x80\x81\x9f\xff\r\n\t\x1a") + '\0';
  std::mt19937 rng(1252);
  const struct {
    const char* pszComment;
    std::string sDropped;
  } drops[] = {
      {"nothing", ""},
      {"CR, LF and TAB (pain files)", "\r\n\t"},
      {"NUL and Ctrl-Z", std::string("\x1a\0", 2)},
      {"a printable character turns word copies off", "e<"},
      {"non-ASCII bytes are never dropped", "\xe9\x80"},
  };
  for (int nLength = 0; nLength < 300; ++nLength) {
    std::string s;
    for (int k = 0; k < nLength; ++k) {
      // About three in four characters are plain lowercase letters, so plain runs form whole words
      // while the rest come from the alphabet.
      bool bPlain = rng() % 4 != 0;
      s += bPlain ? static_cast<char>('a' + rng() % 26) : sAlphabet[rng() % sAlphabet.size()];
    }
    for (const auto& d : drops) {
      std::string sAsciiDropped;
      // Bytes from 0x80 up become multi-byte UTF-8 and are never dropped, so only the ASCII
      // members go into the expectation.
      for (char c : d.sDropped)
        if (static_cast<unsigned char>(c) < 0x80) sAsciiDropped += c;
      ASSERT_EQ(AnsiToUtf8Dropping(s, d.sDropped), sThroughWide(s, sAsciiDropped))
          << d.pszComment << ", length " << nLength;
    }
  }
}

TEST(CodePage, AnsiToUtf8DroppingOnOtherCodePages) {
  const struct {
    std::uint32_t nCodePage;
    std::string sIn, sExpected;
  } cases[] = {
      {1251, "\xCF\r\n\t\xCF", "\xD0\x9F\xD0\x9F"},
      {kCodePageUtf8, "\xC3\xA9\r\n\tz\xFF", "\xC3\xA9z\xFF"},  // bytes pass through, invalid ones too
  };
  for (const auto& c : cases) {
    SetAnsiCodePage(c.nCodePage);
    EXPECT_EQ(AnsiToUtf8Dropping(c.sIn, "\r\n\t"), c.sExpected) << c.nCodePage;
    // An empty drop set must give the same text as the plain conversion.
    EXPECT_EQ(AnsiToUtf8Dropping(c.sIn, ""), AnsiToUtf8(c.sIn)) << c.nCodePage;
  }
  // Restores the default page for later tests.
  SetAnsiCodePage(kCodePage1252);
}
