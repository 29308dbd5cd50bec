// Files of several preparation blocks reach the bank as the whole file would
// have been prepared, and the bank accepts their A005 signature, wherever the
// line ends and the characters of several bytes fall.
#include <gtest/gtest.h>

#include "ebics/ebicsorderblocks.h"
#include "ebicstest.h"
#include "foundation/codepage.h"
#include "tests/support/scopedhost.h"

using namespace NEbicsTest;

namespace {

constexpr std::size_t kBlock = NEbics::COrderDataBlocks::kBlockSize;

std::string sRepeated(const std::string& sLine, std::size_t nSize) {
  std::string s;
  while (s.size() < nSize) s += sLine;
  s.resize(nSize);
  return s;
}

std::string sWithout(std::string s, std::string_view sDropped) {
  std::erase_if(s, [&](char c) { return sDropped.find(c) != std::string_view::npos; });
  return s;
}

TEST(EbicsLargeUpload, TheBankStoresThePreparedBytesWhereverBlocksEnd) {
  NTestSupport::CScopedHost host;
  CBank bank;
  ClientPtr p = NewClient(host.pHostObject(), 4, bank.sUrl(), "PARTNERL", "USERL");
  CHostVariant v;
  ASSERT_TRUE(p->bExecute_INI(false, &v) && p->bExecute_HIA(false, &v) && p->bExecute_HPB(&v))
      << v.sErrorMessage();

  // Windows-1252: CR LF split by the first border, accents and the euro
  // (three bytes in UTF-8) on both sides of the second, a TAB on the third.
  std::string sAnsi = sRepeated("<Ustrd>Soci\xe9t\xe9 \x80\t12</Ustrd>\r\n", 3 * kBlock + 100);
  sAnsi.replace(kBlock - 1, 2, "\r\n");
  sAnsi.replace(2 * kBlock - 2, 4, "\xe9\x80\x80\xe9");
  sAnsi.replace(3 * kBlock - 1, 2, "\t\xfc");
  // UTF-8 bytes: the euro's three bytes across a border.
  std::string sUtf8 = sRepeated("<Nm>\xc5\x81\xc3\xb3\x64\xc5\xba</Nm>\r\n\t", 2 * kBlock + 50);
  sUtf8.replace(kBlock - 1, 3, "\xe2\x82\xac");
  // Another format goes byte for byte; CR, LF and Ctrl-Z across the border
  // stay in the file and out of the signature.
  std::string sOther = sRepeated("line of a statement\r\n\x1a", 2 * kBlock + 10);
  sOther.replace(kBlock - 2, 4, "\r\n\x1a\r");

  CHostVariant vUtf8, vFile;
  vUtf8.SetBytes(sUtf8.data(), sUtf8.size());
  vFile.SetFile(sWriteFile("pain-utf8.xml", sUtf8), {}, false);  // read by the client
  const struct {
    const char* pszWhy;
    std::function<bool()> upload;
    std::string sStored;
  } kCases[] = {
      {"pain text in the host's code page",
       [&] { return p->bExecute_FUL("pain.001.001.03", "FR", sAnsi.c_str(), "", &v); },
       sWithout(NText::AnsiToUtf8(sAnsi), "\r\n\t")},
      {"pain bytes in UTF-8", [&] { return p->bExecute_FULData("pain.001.001.09", "", &vUtf8, "", &v); },
       sWithout(sUtf8, "\r\n\t")},
      {"the same bytes in a file", [&] { return p->bExecute_FULData("pain.001.001.09", "", &vFile, "", &v); },
       sWithout(sUtf8, "\r\n\t")},
      {"another format", [&] { return p->bExecute_FUL("camt.054", "", sOther.c_str(), "", &v); }, sOther},
  };
  for (const auto& c : kCases) {
    ASSERT_TRUE(c.upload()) << c.pszWhy << ": " << v.sErrorMessage();
    std::string sStored = sReadFile(bank.sState() + "/uploads/FUL/" + v.sText());
    EXPECT_TRUE(sStored == c.sStored)
        << c.pszWhy << ": " << sStored.size() << " bytes stored, " << c.sStored.size() << " expected";
  }
}

}  // namespace
