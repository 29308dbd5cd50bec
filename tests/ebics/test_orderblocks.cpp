// Upload order data prepared block by block give the bytes the whole text
// would give, wherever a block border falls: inside a line end, next to a
// character of several UTF-8 bytes, inside a double-byte character.
#include <gtest/gtest.h>

#include "ebics/ebicsorderblocks.h"
#include "foundation/codepage.h"

using NEbics::COrderDataBlocks;
using EPreparation = COrderDataBlocks::EPreparation;

namespace {

// Every border in the cases is an offset from this block size, so a case such as kBlock - 1 puts
// its bytes on the last byte of the first block and the first byte of the next.
constexpr std::size_t kBlock = COrderDataBlocks::kBlockSize;

// Restores the ANSI code page a case switched to.
struct SCodePage {
  // The destructor always sets Windows-1252, not the page in force before construction, so each
  // case ends back in 1252 whatever it switched to.
  explicit SCodePage(std::uint32_t n) { NText::SetAnsiCodePage(n); }
  ~SCodePage() { NText::SetAnsiCodePage(NText::kCodePage1252); }
};

// A text of nSize bytes from a repeated line, with sAt written at each offset.
std::string sFile(std::size_t nSize, const std::string& sLine,
                  std::initializer_list<std::pair<std::size_t, std::string>> aAt) {
  // The line is repeated until the text reaches nSize, then cut to exactly nSize; each replacement
  // writes over as many bytes as it holds, so with nSize kBlock + 5 and {kBlock - 1, "\xcf\xcf"}
  // the two bytes sit on either side of the first border.
  std::string s;
  while (s.size() < nSize) s += sLine;
  s.resize(nSize);
  for (const auto& [nAt, sBytes] : aAt) s.replace(nAt, sBytes.size(), sBytes);
  return s;
}

std::string sBlocks(COrderDataBlocks& data, std::size_t& nBlocks) {
  std::string sAll;
  std::string_view sBlock;
  nBlocks = 0;
  // Rewind comes first so that a second call on the same object reads from the first block again
  // and not from where the last call stopped.
  data.Rewind();
  while (data.bNext(sBlock)) {
    sAll += sBlock;
    ++nBlocks;
  }
  return sAll;
}

// Each case is prepared block by block and must equal the whole text converted in one call; the
// block counts differ between cases, for example a text of 2 * kBlock + 1 Shift-JIS bytes without
// line feeds is expected as one block, and kBlock line feeds plus "x" as two.
TEST(OrderDataBlocks, HostTextsConvertAsAWholeInEveryCodePage) {
  const std::string sLatin = "<Nm>Soci\xe9t\xe9\t\x80 \x81</Nm>\r\n";
  // "\x82\xa0" is a Shift-JIS character; "\xe2\x82\xac" the euro in UTF-8.
  const std::string sJapanese = "<Nm>\x82\xa0\x83\x41 x</Nm>\r\n";
  const struct {
    std::uint32_t nCodePage;
    std::string sData;
    std::size_t nBlocks;
    const char* pszWhy;
  } kCases[] = {
      {1252, sFile(2 * kBlock + 10, sLatin, {{kBlock - 1, "\r\n"}, {2 * kBlock - 1, "\xe9\x80"}}), 3,
       "CR LF and accents across the borders"},
      {1252, std::string(kBlock, '\n') + "x", 2, "a block of nothing but line ends"},
      {1251, sFile(kBlock + 5, "\xcf\xf0\xe8\r\n", {{kBlock - 1, "\xcf\xcf"}}), 2, "Cyrillic through iconv"},
      {NText::kCodePageUtf8, sFile(kBlock + 5, "caf\xc3\xa9\r\n", {{kBlock - 1, "\xe2\x82\xac"}}), 2,
       "UTF-8 passes through, a sequence across the border"},
      {932, sFile(2 * kBlock + 7, sJapanese, {{kBlock - 1, "\x82\xa0"}}), 3,
       "Shift-JIS cut after a line feed, never inside a character"},
      {932, std::string(kBlock - 1, 'a') + "\x82\xa0" + std::string(kBlock, 'b'), 1,
       "Shift-JIS without line feeds is one block"},
      {1200, sFile(kBlock + 3, std::string("a\0\n\0", 4), {}), 1, "UTF-16 is one block"},
  };
  for (const auto& c : kCases) {
    SCodePage cp(c.nCodePage);
    COrderDataBlocks data;
    data.SetView(c.sData, EPreparation::kPainFromAnsi);
    std::size_t nBlocks = 0;
    // The reference is the whole text converted and stripped of CR, LF and TAB in one call, so no
    // border is involved.
    std::string sExpected = NText::AnsiToUtf8Dropping(c.sData, "\r\n\t");
    EXPECT_TRUE(sBlocks(data, nBlocks) == sExpected) << c.pszWhy;
    EXPECT_EQ(nBlocks, c.nBlocks) << c.pszWhy;
    EXPECT_TRUE(data.sPrepared() == sExpected) << c.pszWhy;
  }
}

TEST(OrderDataBlocks, BytesGoAsTheyAreOrOnOneLine) {
  const std::string sPain =
      sFile(kBlock + 9, "<Nm>\xc5\x81\xc3\xb3\t</Nm>\r\n", {{kBlock - 2, "\r\n\xe2\x82\xac"}});
  std::string sOneLine = sPain;
  std::erase_if(sOneLine, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
  // Valid UTF-8 is classed as pain UTF-8; a NUL byte or a lone 0xE9 that is not valid UTF-8 leaves
  // the bytes to go as they are.
  EXPECT_EQ(COrderDataBlocks::ePainBytes(sPain), EPreparation::kPainUtf8);
  EXPECT_EQ(COrderDataBlocks::ePainBytes(std::string("a\0b", 3)), EPreparation::kAsIs);
  EXPECT_EQ(COrderDataBlocks::ePainBytes("caf\xe9"), EPreparation::kAsIs);

  COrderDataBlocks data;
  std::size_t nBlocks = 0;
  // The UTF-8 preparation drops CR, LF and TAB, including the CR LF placed on the border, and
  // still takes two blocks for kBlock + 9 bytes.
  data.SetOwned(sPain, EPreparation::kPainUtf8);
  EXPECT_TRUE(sBlocks(data, nBlocks) == sOneLine);
  EXPECT_EQ(nBlocks, 2u);
  data.SetView(sPain, EPreparation::kAsIs);
  EXPECT_TRUE(sBlocks(data, nBlocks) == sPain);
  // A moved set of blocks keeps its own copy.
  COrderDataBlocks owned;
  owned.SetOwned("short", EPreparation::kAsIs);
  COrderDataBlocks moved = std::move(owned);
  EXPECT_EQ(moved.sPrepared(), "short");
}

TEST(OrderDataBlocks, NothingToSendOnceLineEndsAreGone) {
  const struct {
    std::string sData;
    EPreparation ePreparation;
    bool bEmpty;
  } kCases[] = {
      {"", EPreparation::kAsIs, true},
      {"\r\n", EPreparation::kAsIs, false},
      {"\r\n\t\r\n", EPreparation::kPainFromAnsi, true},
      {"\r\n\x1a", EPreparation::kPainFromAnsi, false},
      {"\t\n", EPreparation::kPainUtf8, true},
  };
  for (const auto& c : kCases) {
    COrderDataBlocks data;
    data.SetView(c.sData, c.ePreparation);
    // The size is streamed rather than the data, which is made of control characters.
    EXPECT_EQ(data.bPreparedEmpty(), c.bEmpty) << c.sData.size();
    EXPECT_EQ(data.sPrepared().empty(), c.bEmpty) << c.sData.size();
  }
}

}  // namespace
