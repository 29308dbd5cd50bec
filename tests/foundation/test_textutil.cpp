/*
 * Checks NText's encoders and text helpers on single-byte text. Base64 decoding skips bytes
 * outside its alphabet and drops an incomplete last group. URL decoding stops at a bad escape: the
 * bool form keeps what it had decoded, and the string form returns empty text. Comparison and case
 * mapping rely on per-byte upper, lower and accent tables, whose consistency the last test checks.
 */
#include <gtest/gtest.h>

#include "foundation/textutil.h"
#include "webservice/hostvariant.h"

using namespace NText;

TEST(Base64, EncodeAndDecodeKnownValues) {
  struct {
    std::string sPlain, sCoded;
  } const cases[] = {{"", ""},        {"a", "YQ=="},          {"ab", "YWI="},
                     {"abc", "YWJj"}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xFF\xFE", 3), "AP/+"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.sPlain), c.sCoded);
    EXPECT_EQ(Base64DecodeToString(c.sCoded), c.sPlain);
  }
  EXPECT_EQ(Base64Encode("abc", kUnknownLength), "YWJj");
  CHostVariant v;
  v.SetBytes("ab", 2);
  EXPECT_EQ(Base64Encode(v), "YWI=");
  // A variant holding text rather than bytes encodes to empty text.
  EXPECT_EQ(Base64Encode(CHostVariant("abc")), "");
}

TEST(Base64, DecodeSkipsForeignCharactersAndDropsIncompleteGroups) {
  struct {
    const char* pszComment;
    std::string sIn, sOut;
  } const cases[] = {
      {"space inside", "YW Jj", "abc"},
      {"line breaks", "YW\r\nJj\n", "abc"},
      {"trailing incomplete group", "YWJjYQ", "abc"},
      {"only junk", "!!!***", ""},
      {"padding only", "====", ""},
      {"two groups with padding", "YQ==YQ==", "aa"},
      {"url-safe letters are skipped", "-_-_", ""},
      {"high bytes skipped", "\xFFYWJj\x80", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64DecodeToString(c.sIn), c.sOut) << c.pszComment;
}

TEST(Base64, DecodeStopsAtCapacity) {
  std::uint8_t ab[4] = {0, 0, 0, 0x55};
  // Only the capacity of 2 is filled from foobar: 'f' and 'o' are written, the count is 2, and
  // ab[2] stays untouched.
  EXPECT_EQ(Base64Decode("Zm9vYmFy", kUnknownLength, ab, 2), 2u);
  EXPECT_EQ(ab[0], 'f');
  EXPECT_EQ(ab[1], 'o');
  EXPECT_EQ(ab[2], 0);
  // A null source or a zero capacity returns 0 and leaves the buffer as it was, as the guard byte
  // ab[3] shows.
  EXPECT_EQ(Base64Decode(nullptr, 4, ab, 4), 0u);
  EXPECT_EQ(Base64Decode("YWJj", 4, ab, 0), 0u);
  EXPECT_EQ(ab[3], 0x55);
}

TEST(UrlCoding, EncodeEveryNonAlnumByte) {
  // Every byte other than ASCII letters and digits is escaped, including - . _ ~, and the hex
  // digits are lower case.
  EXPECT_EQ(UrlEncode("a b-c"), "a%20b%2dc");
  EXPECT_EQ(UrlEncode("._~\xE9Z9"), "%2e%5f%7e%e9Z9");
  EXPECT_EQ(UrlEncode(std::string("\0", 1)), "%00");
}

TEST(UrlCoding, DecodeBothForms) {
  struct {
    const char* pszComment;
    std::string sIn;
    bool bOk;
    std::string sPartial;  // what the bool form keeps
  } const cases[] = {
      {"plus and escape", "a+b%2Dc", true, "a b-c"},
      {"upper and lower hex", "%e9%C9", true, "\xE9\xC9"},
      {"percent at end", "50%", false, "50"},
      {"one hex digit at end", "x%4", false, "x"},
      {"non-hex digit", "ab%zz", false, "ab"},
      {"escaped NUL", "%00", true, std::string("\0", 1)},
      {"empty", "", true, ""},
  };
  for (const auto& c : cases) {
    std::string sOut = "junk";
    EXPECT_EQ(UrlDecode(c.sIn, sOut), c.bOk) << c.pszComment;
    EXPECT_EQ(sOut, c.sPartial) << c.pszComment;
    // The string form returns the decoded text only when decoding succeeds.
    EXPECT_EQ(UrlDecode(c.sIn), c.bOk ? c.sPartial : "") << c.pszComment;
  }
}

TEST(Escapes, HtmlEntitiesAndNumericForm) {
  EXPECT_EQ(HtmlEscape("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;");
  EXPECT_EQ(HtmlEscape("\xE9"), "&eacute;");
  // A byte with no named entity gets its decimal value, so 0xED becomes 237.
  EXPECT_EQ(HtmlEscape("\xED"), "&#237;");
  EXPECT_EQ(HtmlEscape("\xC9\x80\xA0"), "&#201;&euro;&nbsp;");
}

TEST(Escapes, JsonEscapeInPlace) {
  std::string s = "a/b\\c\"d\n\r\t\f\b";
  JsonEscapeInPlace(s);
  // Slash, backslash, quote, newline, carriage return and tab are escaped, while form feed and
  // backspace stay raw.
  EXPECT_EQ(s, "a\\/b\\\\c\\\"d\\n\\r\\t\f\b");
}

TEST(TextClean, SanitiseFileName) {
  struct {
    std::string sIn, sOut;
  } const cases[] = {
      {"F\xE0"
       "cture: 12/3?. ",
       "Facture 123"},
      {"a<b>c|d*e\"f\\g", "abcdefg"},
      {"\x01tab\there\x1F", "tabhere"},
      {"...  ", ""},
      {"no\xA0"
       "break",
       "no break"},
      {"\xC6sop", "\xC6sop"},
  };
  for (const auto& c : cases) {
    std::string s = c.sIn;
    // Characters not allowed in file names and control bytes are removed, a no-break space becomes
    // a space, and trailing dots and spaces are trimmed. In the first case the accented letter
    // becomes its base letter, while byte 0xC6 is kept.
    SanitiseFileName(s);
    EXPECT_EQ(s, c.sOut);
  }
}

TEST(TextClean, LineBreaksSpacesAndTrailing) {
  std::string s = "a\r\nb\tc\n";
  RemoveLineBreaks(s);
  EXPECT_EQ(s, "abc");
  s = " \t\r\n x y \v\f";
  TrimSpaces(s);
  EXPECT_EQ(s, "x y");
  s = " \t ";
  TrimSpaces(s);
  EXPECT_EQ(s, "");
  s = "\xA0x\xA0";  // no-break space is not ASCII white space
  TrimSpaces(s);
  EXPECT_EQ(s, "\xA0x\xA0");
  s = "abc/;/;";
  // Any run of characters from the set is trimmed at the end, not only the exact sequence.
  TrimTrailing(s, "/;");
  EXPECT_EQ(s, "abc");
}

TEST(TextClean, ReplaceAllNeverRescans) {
  struct {
    std::string s, sFrom, sTo, sOut;
    std::size_t nCount;
  } const cases[] = {
      {"a/b/c", "/", "_", "a_b_c", 2},
      {"aaa", "a", "aa", "aaaaaa", 3},
      {"line\r\nnext\r\n", "\r\n", "", "linenext", 2},
      {"abc", "", "x", "abc", 0},
      {"", "a", "b", "", 0},
      {"aaaa", "aa", "b", "bb", 2},
      {"xyz", "q", "r", "xyz", 0},
  };
  for (const auto& c : cases) {
    std::string s = c.s;
    // The returned count is the number of replacements. Inserted text is not searched again,
    // matches do not overlap, and an empty search string changes nothing.
    EXPECT_EQ(ReplaceAll(s, c.sFrom, c.sTo), c.nCount) << c.s;
    EXPECT_EQ(s, c.sOut) << c.s;
  }
}

TEST(TextClean, NormaliseLineEnds) {
  struct {
    std::string sIn, sOut;
  } const cases[] = {
      {"a\nb", "a\r\nb"},   {"a\rb", "a\r\nb"},     {"a\r\nb", "a\r\nb"},
      {"\n\r", "\r\n\r\n"}, {"\r\r\n", "\r\n\r\n"}, {"", ""},
  };
  for (const auto& c : cases) {
    std::string s = c.sIn;
    // A lone CR or LF becomes CRLF; in CR CR LF the first CR is lone, so two line ends result.
    NormaliseLineEnds(s);
    EXPECT_EQ(s, c.sOut);
  }
}

TEST(Compare, CaseAndAccentFlags) {
  struct {
    std::string a, b;
    std::uint32_t dwFlags;
    int nExpected;
  } const cases[] = {
      {"GET", "get", kCompareIgnoreCase, 0},
      {"GET", "get", 0, -1},
      {"\xC9t\xE9", "\xE9T\xC9", kCompareIgnoreCase, 0},
      {"WEBSERVICE", "webs\xE9rvic\xE9", kCompareIgnoreCaseAndAccents, 0},
      {"webservice", "webs\xE9rvice", kCompareIgnoreCase, -1},
      {"abc", "abcd", kCompareIgnoreCase, -1},
      {"b", "A", kCompareIgnoreCase, 1},
      {"\x9A", "\x8A", kCompareIgnoreCase, 0},
      {"\xFF", "Y", kCompareIgnoreCaseAndAccents, 0},
      {"\xE6", "AE", kCompareIgnoreCaseAndAccents, 1},
      {"", "", 0, 0},
  };
  // Results here are only -1, 0 or 1. With case kept, 'G' sorts before 'g', and ignoring accents
  // does not expand the ligature byte into two letters, so it compares above AE.
  for (const auto& c : cases) EXPECT_EQ(CompareText(c.a, c.b, c.dwFlags), c.nExpected) << c.a << " / " << c.b;
  EXPECT_TRUE(EqualsNoCase("Content-Type", "content-type"));
  EXPECT_FALSE(EqualsNoCase("abc", "ab"));
  EXPECT_TRUE(
      EqualsNoCaseNoAccent("Fa\xE7"
                           "ade",
                           "FACADE"));
}

TEST(Compare, TablesMatchTheCodePage) {
  for (int i = 0; i < 256; ++i) {
    auto c = static_cast<unsigned char>(i);
    if (LowerCase(c) != c) {
      // Upper-casing a byte's lower-case form must give the byte back.
      EXPECT_EQ(UpperCase(LowerCase(c)), c) << i;
    }
  }
  EXPECT_EQ(StripAccent(0xD7), 0xD7);  // multiplication sign
  EXPECT_EQ(StripAccent(0xD8), 'O');
  EXPECT_EQ(UpperCase(0xDF), 0xDF);  // sharp s has no single capital
  std::string s = "\xE9t\xE9";
  ToUpperInPlace(s);
  EXPECT_EQ(s, "\xC9T\xC9");
  ToLowerInPlace(s);
  EXPECT_EQ(s, "\xE9t\xE9");
}
