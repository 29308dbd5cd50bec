// The one-pass conversions against the general converters (UTF-16 route,
// byte-by-byte test): same bytes out, same loss flag, whatever the alignment
// of the non-ASCII bytes to the 16- and 64-byte blocks and the text's end.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/codepage.h"
#include "xml/xmldocument.h"
#include "xml/xmltranscode.h"

namespace {

std::size_t nSlowAsciiPrefix(const std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return i;
  }
  return s.size();
}

void ExpectSameConversion(const std::string& s) {
  std::string sSlow;
  bool bSlowExact = NText::WideToAnsi(NText::Utf8ToWide(s), sSlow);
  std::string sFast = "stale";
  bool bFastExact = NXml::bUtf8ToCp1252(s, sFast);
  EXPECT_EQ(sFast, sSlow) << "input of " << s.size() << " bytes";
  EXPECT_EQ(bFastExact, bSlowExact) << "input of " << s.size() << " bytes";
  std::string sInPlace = s;
  EXPECT_EQ(NXml::bUtf8ToCp1252InPlace(sInPlace), bSlowExact);
  EXPECT_EQ(sInPlace, sSlow);
  EXPECT_EQ(NXml::nAsciiPrefix(s), nSlowAsciiPrefix(s));
}

// Sequences that matter: Latin-1, the Windows-1252 extras, a C1 control that
// 1252 keeps, characters without a 1252 form, beyond the BMP, and invalid or
// cut sequences (lone continuation, overlong, surrogate, above U+10FFFF).
const char* const kPieces[] = {"\xC3\xA9",
                               "\xC2\xA0",
                               "\xE2\x82\xAC",
                               "\xE2\x80\x93",
                               "\xC2\x81",
                               "\xC2\x80",
                               "\xE4\xB8\xAD",
                               "\xF0\x9F\x98\x80",
                               "\x80",
                               "\xC0\xAF",
                               "\xC3",
                               "\xE2\x82",
                               "\xED\xA0\x80",
                               "\xF4\x90\x80\x80",
                               "\xFF",
                               "\xF0\x9F\x98",
                               "\xE2\x82"
                               "A"};

TEST(XmlTranscode, EveryPieceAtEveryPositionOfTheBlocks) {
  for (const char* pszPiece : kPieces) {
    for (std::size_t nBefore = 0; nBefore <= 70; ++nBefore) {
      for (std::size_t nAfter : {0u, 1u, 15u, 16u, 63u, 64u, 65u}) {
        ExpectSameConversion(std::string(nBefore, 'a') + pszPiece + std::string(nAfter, 'z'));
      }
    }
  }
}

TEST(XmlTranscode, RandomMixturesAgree) {
  std::mt19937 rng(17);
  for (int nCase = 0; nCase < 3000; ++nCase) {
    std::string s;
    std::size_t nParts = rng() % 12;
    for (std::size_t k = 0; k < nParts; ++k) {
      switch (rng() % 4) {
        case 0:
          s += std::string(rng() % 40, static_cast<char>('a' + rng() % 26));
          break;
        case 1:
          s += kPieces[rng() % std::size(kPieces)];
          break;
        default:
          s += static_cast<char>(rng() % 256);  // any byte, NUL included
      }
    }
    ExpectSameConversion(s);
  }
}

TEST(XmlTranscode, AsciiPrefixAtBlockBoundaries) {
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 63u, 64u, 65u, 130u}) {
    std::string s(n, 'x');
    EXPECT_EQ(NXml::nAsciiPrefix(s), n);
    for (std::size_t nAt = 0; nAt < n; ++nAt) {
      std::string t = s;
      t[nAt] = '\x80';
      EXPECT_EQ(NXml::nAsciiPrefix(t), nAt) << n << " " << nAt;
    }
  }
}

// Through the document: an ANSI document given UTF-8 text keeps recording the
// conversion and its losses.
TEST(XmlTranscode, DocumentRecordsConversionAndLoss) {
  NXml::CXmlDocument doc;
  std::string sPad(100, ' ');
  ASSERT_TRUE(doc.SetDocument("<a>" + sPad + "\xE2\x82\xAC \xE4\xB8\xAD</a>", NXml::kCodePageUtf8));
  EXPECT_EQ(doc.GetData(doc.nGetFirstChild(0)), sPad + "\x80 ?");
  EXPECT_EQ(doc.sGetError(), "to windows-1252 (chars lost in conversion!)");
  ASSERT_TRUE(doc.SetDocument("<a>" + sPad + "&#8364;&#20013;</a>", NXml::kCodePageUtf8));
  EXPECT_EQ(doc.GetData(doc.nGetFirstChild(0)), sPad + "\x80?");
  EXPECT_EQ(doc.sGetError(), "");
}

}  // namespace
