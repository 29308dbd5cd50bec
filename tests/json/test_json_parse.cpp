// Parsing: the lenient grammar, value typing, and refusal of bad input.
#include <gtest/gtest.h>

#include <string>

#include "foundation/codepage.h"
#include "tests/json/jsontest.h"

using NJsonTest::Compact;

namespace {

// One table row: the input, the compact text it is written back as (or "<error>"), and the reason
// printed when they differ.
struct SCase {
  const char* pszInput;
  const char* pszCompact;  // written back, or "<error>"
  const char* pszWhy;
};

// Rows above the Failures mark must parse and write back as given; each row below it must fail.
const SCase kCases[] = {
    {"{\"a\": 1.50}", "{\"a\":1.50}", "decimals kept"},
    {"{\"a\": -0.000}", "{\"a\":-0.000}", "negative zero with decimals"},
    {"{'name':'x'}", "{\"name\":\"x\"}", "single quotes like double ones"},
    {"['it\"s', \"it's\"]", "[\"it\\\"s\",\"it's\"]", "the other quote is plain inside"},
    {"[\"TRUE\", \"Null\", FALSE, nUlL]", "[true,null,false,null]", "keywords ignore case, quoted or not"},
    {"[1e5, 007, 1.]", "[\"1e5\",\"007\",\"1.\"]", "not the number pattern: text"},
    {"[-1, 0, 12, -0.5]", "[-1,0,12,-0.5]", "numbers"},
    {"[9223372036854775807,-9223372036854775808]", "[9223372036854775807,-9223372036854775808]",
     "int64 limits"},
    {"[9223372036854775808,-99999999999999999999]", "[9223372036854775808,-99999999999999999999]",
     "beyond int64: digits kept"},
    {"[1, 2,]", "[1,2]", "trailing comma"},
    {"[,1,,2,]", "[1,2]", "empty bare tokens add nothing"},
    {"[\"\", \" \"]", "[\"\",\" \"]", "quoted empty texts are kept"},
    {"{\"a\":1,}", "{\"a\":1}", "trailing comma in an object"},
    {"{\"a\":}", "{\"a\":\"\"}", "member without value: empty text"},
    {"{\"a\" , \"b\":2}", "{\"b\":2}", "value without name is dropped"},
    {"{a: b, c_d: -x.y}", "{\"a\":\"b\",\"c_d\":\"-x.y\"}", "bare names and words"},
    {"{} abc", "{}", "trailing word ignored"},
    {"{} 'x,]'", "{}", "trailing quoted text ignored"},
    {" \"abc\" tail", "\"abc\"", "quoted text as the whole document"},
    {"42", "42", "bare root value"},
    {"[[], {}, [[]]]", "[[],{},[[]]]", "empty containers"},
    {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}", "duplicate names kept in order"},
    {"\"a\\/b\\\"c\\'d\\\\e\\tf\"", "\"a\\/b\\\"c'd\\\\e\\tf\"", "simple escapes"},
    {"\"\\u0041\\u00e9\"", "\"A\xE9\"", "\\u escapes to the ANSI code page"},
    {"\"\\ud83d\\ude00\"", "\"?\"", "a surrogate pair is one character"},
    {"\"\\b\\f\"", "\"\b\f\"", "other control bytes are written unescaped"},
    {"{\"a\\\"b\":1}", "{\"a\\\"b\":1}", "names escaped like texts"},
    // Failures.
    {"[1,2}", "<error>", "array closed by a brace"},
    {"{\"a\":1]", "<error>", "object closed by a bracket"},
    {"[1 2]", "<error>", "second bare token"},
    {"[\"a\" \"b\"]", "<error>", "second quoted token"},
    {"[{} 1]", "<error>", "token after a container"},
    {"{\"a\" {}}", "<error>", "member without a name"},
    {"{:1}", "<error>", "colon without a name"},
    {"{a:1:2}", "<error>", "second colon"},
    {"[a:1]", "<error>", "colon in an array"},
    {"[1]]", "<error>", "close after the root"},
    {"{} ,", "<error>", "comma after the root"},
    {"{} {}", "<error>", "second document"},
    {"1, 2", "<error>", "comma outside a container"},
    {"[+1]", "<error>", "plus sign outside a string"},
    {"[\x80]", "<error>", "high byte outside a string"},
    {"", "<error>", "empty"},
    {" \r\n\t", "<error>", "blanks only"},
    {"[", "<error>", "unclosed array"},
    {"{\"a\":[1,{\"b\":", "<error>", "truncated"},
    {"\"abc", "<error>", "unterminated string"},
    {"[\"abc\\", "<error>", "backslash at the end"},
    {"\"\\x\"", "<error>", "unknown escape"},
    {"\"\\u12\"", "<error>", "short \\u escape"},
    {"\"\\u12", "<error>", "short \\u escape at the end"},
};

TEST(JsonParse, Table) {
  NText::SetAnsiCodePage(NText::kCodePage1252);
  for (const SCase& c : kCases)
    EXPECT_EQ(Compact(c.pszInput), c.pszCompact) << c.pszWhy << ": " << c.pszInput;
}

// Steps through the array one element at a time and checks the type each token gets from its text.
TEST(JsonParse, ValuesAreTyped) {
  NJSON::CJSON doc;
  ASSERT_TRUE(doc.bParse("[1.50, 7, \"t\", true, null, 12345678901234567890]"));
  ASSERT_TRUE(doc.bFindElem());
  ASSERT_TRUE(doc.bIntoElem());
  ASSERT_TRUE(doc.bFindElem());
  CHostVariant v = doc.GetValue();
  EXPECT_EQ(v.nTag(), HV_DOUBLE);
  EXPECT_DOUBLE_EQ(v.dGetDouble(), 1.5);
  // The value is 1.5, but the count of decimals as written, 2 for "1.50", is kept so it can be
  // written back the same way.
  EXPECT_EQ(doc.dwGetDecimals(), 2u);
  ASSERT_TRUE(doc.bFindElem());
  EXPECT_EQ(doc.GetValue().nTag(), HV_INT64);
  EXPECT_EQ(doc.GetValue().sText(), "7");
  EXPECT_EQ(doc.dwGetDecimals(), NJSON::kNoDecimals);
  ASSERT_TRUE(doc.bFindElem());
  EXPECT_EQ(doc.GetValue().nTag(), HV_TEXT);
  EXPECT_STREQ(doc.pszGetText(), "t");
  ASSERT_TRUE(doc.bFindElem());
  EXPECT_EQ(doc.GetValue().nTag(), HV_BOOL);
  EXPECT_TRUE(doc.GetValue().bGetBool());
  ASSERT_TRUE(doc.bFindElem());
  EXPECT_TRUE(doc.GetValue().bIsEmpty());
  EXPECT_EQ(doc.eGetValueType(), NJSON::EValueType::Null);
  ASSERT_TRUE(doc.bFindElem());
  // 12345678901234567890 is above the int64 maximum 9223372036854775807, so it stays as its digits
  // instead of becoming a number.
  EXPECT_EQ(doc.eGetValueType(), NJSON::EValueType::NumberText);
  EXPECT_EQ(doc.GetValue().sText(), "12345678901234567890");
}

// An expected failure: the byte offset where parsing stopped and the id of the reason message.
struct SErrorCase {
  std::string sInput;
  std::size_t nOffset;
  unsigned nReason;
};

// The error names the byte where parsing stopped and why.
TEST(JsonParse, ErrorOffsetAndReason) {
  using namespace NJSON;
  // The offset is the byte that stopped parsing: 4 for "[1,2}", the brace; for truncated input it
  // is the length, 7 for "{\"a\":[1" and 0 for the empty text.
  const SErrorCase kErrors[] = {
      {"[1,2}", 4, kMsgParseMismatch},
      {"{\"a\":1]", 6, kMsgParseMismatch},
      {"[1 2]", 3, kMsgParseUnexpected},
      {"[1]]", 3, kMsgParseUnexpected},
      {"\"abc", 4, kMsgParseBadString},
      {"\"a\\qb\"", 2, kMsgParseBadString},
      {"{\"a\":[1", 7, kMsgParseTruncated},
      {"", 0, kMsgParseTruncated},
      {std::string("[1,\0]", 5), 3, kMsgParseUnexpected},
  };
  for (const SErrorCase& e : kErrors) {
    CJSON doc;
    EXPECT_FALSE(doc.bParse(e.sInput)) << e.sInput;
    EXPECT_EQ(doc.nErrorOffset(), e.nOffset) << e.sInput;
    EXPECT_EQ(doc.GetLastError().dwErrorCode(), kErrParse);
    // Only checks that the reason text appears, because the message also carries the offset and an
    // excerpt of the input.
    EXPECT_NE(doc.GetLastError().sErrorMessage().find(NJsonTest::Message(e.nReason)), std::string::npos)
        << e.sInput << " -> " << doc.GetLastError().sErrorMessage();
    // A failed parse leaves no partial tree behind.
    EXPECT_TRUE(doc.tree().bEmpty());
  }
}

TEST(JsonParse, NullTextFails) {
  NJSON::CJSON doc;
  // The cast selects the const char* overload of bParse for the null pointer.
  EXPECT_FALSE(doc.bParse(static_cast<const char*>(nullptr)));
  EXPECT_EQ(doc.GetLastError().dwErrorCode(), NJSON::kErrParse);
  // With no tree there is nothing for the cursor to find.
  EXPECT_FALSE(doc.bFindElem());
}

TEST(JsonParse, NulBytesInsideStringsAreKept) {
  NJSON::CJSON doc;
  // The length 7 keeps the NUL byte between the quotes as part of the input.
  ASSERT_TRUE(doc.bParse(std::string_view("[\"a\0b\"]", 7)));
  ASSERT_TRUE(doc.bFindElem() && doc.bIntoElem() && doc.bFindElem());
  // The length comes from nGetTextLength, since the text pointer alone would end at the NUL.
  EXPECT_EQ(doc.nGetTextLength(), 3u);
  EXPECT_EQ(std::string(doc.pszGetText(), doc.nGetTextLength()), std::string("a\0b", 3));
}

// Depth exactly kDefaultMaxDepth parses and writes; deeper input fails at offset nLimit, the first
// bracket past the limit, with the limit 512 named in the message.
TEST(JsonParse, NestingLimit) {
  NJSON::CJSON doc;
  const std::size_t nLimit = NJSON::CJSON::kDefaultMaxDepth;
  std::string sOk = std::string(nLimit, '[') + std::string(nLimit, ']');
  EXPECT_TRUE(doc.bParse(sOk));
  std::string s;
  EXPECT_TRUE(doc.bGetDoc(s));

  std::string sDeep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_FALSE(doc.bParse(sDeep));
  EXPECT_EQ(doc.nErrorOffset(), nLimit);
  EXPECT_NE(doc.GetLastError().sErrorMessage().find(NJsonTest::Message(NJSON::kMsgParseTooDeep, "512")),
            std::string::npos);
  std::string sObjects;
  // 100000 unclosed objects must fail too, whether the depth limit or the truncated end is met
  // first.
  for (int i = 0; i < 100000; ++i) sObjects += "{\"a\":";
  EXPECT_FALSE(doc.bParse(sObjects));
}

// Every prefix of a document either parses or fails cleanly (the sanitizers
// watch the reads); only the whole text and the text before its trailing
// blank parse.
TEST(JsonParse, EveryPrefixOfADocument) {
  const std::string sDoc =
      "{\"routes\":[{\"legs\":[{'distance':{\"text\":\"1,2 km\",\"value\":1234.50},"
      "\"steps\":[1,-2.25,true,null,\"a\\u00e9\\n\\\"\"]}]}],status:OK} ";
  NJSON::CJSON doc;
  int nParsed = 0;
  // n runs up to the full size inclusive, so the empty prefix and the whole document are both
  // tried.
  for (std::size_t n = 0; n <= sDoc.size(); ++n) {
    std::string sPrefix = sDoc.substr(0, n);  // its own allocation, so reads past it are caught
    if (doc.bParse(sPrefix)) ++nParsed;
  }
  EXPECT_EQ(nParsed, 2);
}

// A new parse, even one that fails, discards the old tree, the cursor and the names stored with
// bSavePos.
TEST(JsonParse, ParseReplacesTreeCursorAndSavedPositions) {
  NJSON::CJSON doc;
  ASSERT_TRUE(doc.bParse("{\"a\":{\"b\":1}}"));
  ASSERT_TRUE(doc.bGoToPath("a/b", true));
  ASSERT_TRUE(doc.bSavePos("p"));
  ASSERT_TRUE(doc.bParse("[]"));
  // After "[]" is parsed nothing is current yet, so there is no name.
  EXPECT_EQ(doc.pszGetName(), nullptr);
  EXPECT_FALSE(doc.bRestorePos("p"));
  // The failed parse also empties the document, so bFindElem fails with a cursor error instead of
  // finding the old "[]".
  EXPECT_FALSE(doc.bParse("[1,"));
  EXPECT_FALSE(doc.bFindElem());
  EXPECT_EQ(doc.GetLastError().dwErrorCode(), NJSON::kErrCursor);
}

}  // namespace

namespace {

// The message quotes the input around the fault, marked; the window is 100
// bytes wide, and hidden when the caller asks (token answers).
TEST(JsonParse, ErrorExcerpt) {
  NJSON::CJSON doc;
  EXPECT_FALSE(doc.bParse("[1,2}"));
  // The excerpt puts the marker ">>>><<<<" with a blank on each side between the bytes before the
  // offset ("[1,2") and those from it ("}"); the reason follows on a second line after CRLF.
  EXPECT_EQ(doc.GetLastError().sErrorMessage(), NJsonTest::Message(NJSON::kMsgParse, "4", "[1,2 >>>><<<< }") +
                                                    "\r\n" + NJsonTest::Message(NJSON::kMsgParseMismatch));

  // One bracket and 300 digits put the brace at offset 301, far from both ends of the text.
  std::string sLong = "[" + std::string(300, '1') + "}" + std::string(300, ' ');
  EXPECT_FALSE(doc.bParse(sLong));
  EXPECT_EQ(doc.nErrorOffset(), 301u);
  // The window is 100 bytes: the 50 bytes before the offset, then 50 from it, which are the brace
  // and 49 blanks.
  std::string sExcerpt = std::string(50, '1') + " >>>><<<< }" + std::string(49, ' ');
  EXPECT_EQ(doc.GetLastError().sErrorMessage(),
            NJsonTest::Message(NJSON::kMsgParse, "301", sExcerpt.c_str()) + "\r\n" +
                NJsonTest::Message(NJSON::kMsgParseMismatch));

  // The second quoted token stops parsing at offset 31, the quote that opens "oops", right after
  // the quoted value.
  const char* pszToken = "{\"access_token\":\"secret-value\" \"oops\"}";
  EXPECT_FALSE(doc.bParse(pszToken));
  EXPECT_NE(doc.GetLastError().sErrorMessage().find("secret-value"), std::string::npos);
  // With masking on, none of the input around the fault is quoted in the message.
  doc.SetMaskErrorExcerpt(true);
  EXPECT_FALSE(doc.bParse(pszToken));
  EXPECT_EQ(doc.GetLastError().sErrorMessage().find("secret"), std::string::npos);
  EXPECT_NE(doc.GetLastError().sErrorMessage().find("31"), std::string::npos);  // the offset stays
}

}  // namespace

namespace {

// At the highest depth allowed, writing and path walks still complete.
TEST(JsonParse, DeepestTreeIsWrittenAndWalked) {
  NJSON::CJSON doc;
  // Even with this much higher requested depth, depth kMaxDepthLimit parses below while one more
  // wrapping array fails, so kMaxDepthLimit still bounds nesting.
  doc.SetMaxDepth(1000000);
  // n arrays plus the inner object give a depth of exactly kMaxDepthLimit.
  const std::size_t n = NJSON::CJSON::kMaxDepthLimit - 1;
  std::string s = std::string(n, '[') + "{\"x\":1}" + std::string(n, ']');
  ASSERT_TRUE(doc.bParse(s));
  std::string sOut;
  // An empty path selects the root, so the whole tree is written back and must match the input
  // byte for byte.
  ASSERT_TRUE(doc.bGoToPath("", true));
  ASSERT_TRUE(doc.bGetSubDoc(sOut, false));
  EXPECT_EQ(sOut, s);
  // "x" reaches the member through all the single-element arrays, since each array of one match is
  // passed through.
  ASSERT_TRUE(doc.bGoToPath("x", true));
  EXPECT_EQ(doc.GetValue().sText(), "1");
  EXPECT_FALSE(doc.bParse("[" + s + "]"));
}

}  // namespace

namespace {

// \u escapes follow the host's code page; a pair makes one character.
TEST(JsonParse, EscapesFollowTheAnsiCodePage) {
  // Restores code page 1252 when the test ends, so later tests run with the page the table tests
  // expect.
  struct SRestore {
    ~SRestore() { NText::SetAnsiCodePage(NText::kCodePage1252); }
  } restore;
  NText::SetAnsiCodePage(NText::kCodePageUtf8);
  EXPECT_EQ(Compact("\"\\u00e9\\u20ac\\ud83d\\ude00\\u0041\""),
            "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
            "A\"");
  NText::SetAnsiCodePage(NText::kCodePage1252);
  EXPECT_EQ(Compact("\"\\u20ac\\u0080\\u00ff\""), "\"\x80?\xFF\"");
}

}  // namespace
