// Compression in pieces: whatever the pieces, one zlib stream that zlib
// itself inflates to the data, small data as the one-shot compressor makes
// them, large data through zlib's streaming deflate.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "crypto/compress.h"
#include "cryptotest.h"

using namespace NCrypto;
using NCryptoTest::PaymentLikeText;

namespace {

// zlib's own inflation, independent of the toolkit's.
std::string sZlibInflate(const std::string& sStream, std::size_t nSize) {
  std::string s(nSize + 1, '\0');
  uLongf n = s.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(s.data()), &n, reinterpret_cast<const Bytef*>(sStream.data()),
                       sStream.size()),
            Z_OK);
  s.resize(n);
  return s;
}

// Feeds sData in pieces of the given sizes (cycled), then finishes.
std::string sStreamed(CCompressor& z, const std::string& sData, std::vector<std::size_t> aPieces,
                      std::uint64_t nExpected = 0) {
  std::string sOut;
  EXPECT_TRUE(z.bBeginStream(nExpected)) << z.sLastError();
  std::size_t nAt = 0;
  for (std::size_t k = 0; nAt < sData.size(); ++k) {
    std::size_t n = std::min(aPieces[k % aPieces.size()], sData.size() - nAt);
    EXPECT_TRUE(z.bAppendStream(std::string_view(sData).substr(nAt, n), sOut)) << z.sLastError();
    nAt += n;
  }
  EXPECT_TRUE(z.bFinishStream(sOut)) << z.sLastError();
  return sOut;
}

TEST(CompressStream, SmallDataComeOutAsTheOneShotCompressorMakesThem) {
  const struct {
    std::string sData;
    std::vector<std::size_t> aPieces;
    const char* pszWhy;
  } kCases[] = {
      {"", {1}, "empty"},
      {"x", {1}, "one byte"},
      {PaymentLikeText(300000), {1, 7, 65536, 100000}, "uneven pieces"},
      {PaymentLikeText(1u << 20), {1u << 20}, "one piece"},
  };
  for (const auto& c : kCases) {
    CCompressor z;
    std::string sOneShot, sBack;
    ASSERT_TRUE(z.bCompress(c.sData, sOneShot));
    std::string sOut = sStreamed(z, c.sData, c.aPieces);
    EXPECT_EQ(sOut, sOneShot) << c.pszWhy;
    ASSERT_TRUE(z.bDecompress(sOut, sBack)) << c.pszWhy;
    EXPECT_TRUE(sBack == c.sData) << c.pszWhy;
  }
}

// Past the gathering limit (found on the way or announced at the start), the
// pieces go through zlib: the stream inflates to the data, whichever piece
// crosses the limit and however the pieces fall.
TEST(CompressStream, LargeDataInflateToTheDataWhereverThePiecesFall) {
  const std::size_t kLimit = CCompressor::kGatherLimit;
  const std::string sData = PaymentLikeText(kLimit + 3000001);
  const struct {
    std::vector<std::size_t> aPieces;
    std::uint64_t nExpected;
    const char* pszWhy;
  } kCases[] = {
      {{kLimit, 1, 2999999, 1}, 0, "the limit reached exactly, then one byte over"},
      {{1u << 20}, 0, "megabyte pieces, one crossing the limit"},
      {{12345, 1, 300007}, 0, "uneven pieces"},
      {{sData.size()}, 0, "one piece past the limit"},
      {{1u << 20}, kLimit + 1, "announced past the limit"},
      {{1u << 20}, 100, "announced small, found large"},
  };
  for (const auto& c : kCases) {
    CCompressor z;
    std::string sOut = sStreamed(z, sData, c.aPieces, c.nExpected);
    EXPECT_LT(sOut.size(), sData.size() / 4) << c.pszWhy;
    EXPECT_TRUE(sZlibInflate(sOut, sData.size()) == sData) << c.pszWhy;
  }
  // Announced large, the data may still be small or empty.
  for (const std::string& s : {std::string(), std::string("x")}) {
    CCompressor z;
    EXPECT_EQ(sZlibInflate(sStreamed(z, s, {1}, kLimit + 1), 8), s);
  }
}

// Output taken away between pieces: the stream is whole once put together.
TEST(CompressStream, OutputMayBeTakenAwayBetweenPieces) {
  const std::string sData = PaymentLikeText(CCompressor::kGatherLimit + (5u << 20));
  CCompressor z;
  std::string sOut, sAll;
  ASSERT_TRUE(z.bBeginStream(sData.size()));
  for (std::size_t nAt = 0; nAt < sData.size(); nAt += 1u << 20) {
    ASSERT_TRUE(z.bAppendStream(std::string_view(sData).substr(nAt, 1u << 20), sOut));
    sAll += sOut;
    sOut.clear();
  }
  ASSERT_TRUE(z.bFinishStream(sOut));
  sAll += sOut;
  EXPECT_TRUE(sZlibInflate(sAll, sData.size()) == sData);
}

TEST(CompressStream, PiecesOutsideAStreamFail) {
  CCompressor z;
  std::string sOut;
  EXPECT_FALSE(z.bAppendStream("x", sOut));
  EXPECT_FALSE(z.sLastError().empty());
  EXPECT_FALSE(z.bFinishStream(sOut));
  // A finished stream is over; a new one starts clean.
  ASSERT_TRUE(z.bBeginStream());
  ASSERT_TRUE(z.bAppendStream("abc", sOut));
  ASSERT_TRUE(z.bFinishStream(sOut));
  EXPECT_FALSE(z.bAppendStream("x", sOut));
  std::string sAgain;
  ASSERT_TRUE(z.bBeginStream());
  ASSERT_TRUE(z.bAppendStream("def", sAgain));
  ASSERT_TRUE(z.bFinishStream(sAgain));
  EXPECT_EQ(sZlibInflate(sAgain, 8), "def");
}

}  // namespace
