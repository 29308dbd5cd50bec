#include <gtest/gtest.h>
#include <zlib.h>

#include "crypto/base64.h"
#include "crypto/compress.h"
#include "cryptotest.h"

using namespace NCrypto;
using namespace NCryptoTest;

TEST(Compress, PythonZlibReadsOursAndWeReadPythons) {
  std::string sText = PaymentLikeText(200000) + "\xe9\xe8\x00\xff";
  WriteFile(sPath("text.bin"), sText);
  CCompressor z;
  std::string sOurs, sBack;
  ASSERT_TRUE(z.bCompress(sText, sOurs)) << z.sLastError();
  EXPECT_LT(sOurs.size(), sText.size() / 4);
  WriteFile(sPath("ours.z"), sOurs);
  const char* pszScript =
      "import sys, zlib\n"
      "d = sys.argv[1]\n"
      "assert zlib.decompress(open(d + '/ours.z','rb').read()) == open(d + '/text.bin','rb').read()\n"
      "open(d + '/theirs.z','wb').write(zlib.compress(open(d + '/text.bin','rb').read(), 9))\n";
  ASSERT_EQ(nPython(pszScript, "'" + sTempDir() + "'"), 0);
  ASSERT_TRUE(z.bDecompress(sReadFile(sPath("theirs.z")), sBack)) << z.sLastError();
  EXPECT_EQ(sBack, sText);
  std::string sB64;
  ASSERT_TRUE(z.bCompressToBase64(sText, sB64));
  ASSERT_TRUE(z.bDecompressFromBase64(sB64, sBack));
  EXPECT_EQ(sBack, sText);
}

TEST(Compress, EmptyInputRoundTrips) {
  CCompressor z;
  std::string s, t = "x";
  ASSERT_TRUE(z.bCompress("", s));
  ASSERT_TRUE(z.bDecompress(s, t));
  EXPECT_TRUE(t.empty());
}

TEST(Compress, DamagedStreamsFail) {
  CCompressor z;
  std::string sGood, sOut;
  ASSERT_TRUE(z.bCompress(PaymentLikeText(50000), sGood));
  std::string sFlipped = sGood;
  sFlipped[sFlipped.size() / 2] ^= 0x55;
  struct {
    std::string s;
    const char* pszWhy;
  } aCases[] = {
      {"", "empty"},
      {sGood.substr(0, sGood.size() / 2), "truncated"},
      {sGood.substr(0, sGood.size() - 2), "checksum cut"},
      {sFlipped, "corrupted"},
      {"not a zlib stream at all", "garbage"},
  };
  for (auto& c : aCases) {
    sOut.assign(1, 'x');
    EXPECT_FALSE(z.bDecompress(c.s, sOut)) << c.pszWhy;
    EXPECT_TRUE(sOut.empty()) << c.pszWhy;
    EXPECT_FALSE(z.sLastError().empty()) << c.pszWhy;
  }
  EXPECT_FALSE(z.bDecompressFromBase64("eJz", sOut));
}

// 64 MiB of zeros compresses to about 64 KiB; the cap must stop inflation.
TEST(Compress, ZipBombStopsAtTheCap) {
  std::string sZeros(64u << 20, '\0');
  uLongf n = compressBound(sZeros.size());
  std::string sBomb(n, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(sBomb.data()), &n,
                      reinterpret_cast<const Bytef*>(sZeros.data()), sZeros.size(), 9),
            Z_OK);
  sBomb.resize(n);
  sZeros.clear();
  sZeros.shrink_to_fit();
  CCompressor z;
  z.SetMaxOutput(1u << 20);
  std::string sOut;
  EXPECT_FALSE(z.bDecompress(sBomb, sOut));
  EXPECT_TRUE(sOut.empty());
  EXPECT_NE(z.sLastError().find("limite de 1048576 octets"), std::string::npos) << z.sLastError();
  // Under the default 1 GiB cap the ratio limit (1000:1 past 64 MiB) does
  // not trigger for 64 MiB, so the same stream inflates.
  CCompressor zDefault;
  EXPECT_TRUE(zDefault.bDecompress(sBomb, sOut)) << zDefault.sLastError();
  EXPECT_EQ(sOut.size(), 64u << 20);
}

namespace {
std::string RandomBytes(std::size_t nBytes, unsigned nSeed) {
  std::string s(nBytes, '\0');
  for (char& c : s) {
    nSeed = nSeed * 1103515245u + 12345u;
    c = static_cast<char>(nSeed >> 16);
  }
  return s;
}

std::string Zlib(const std::string& sData, int nLevel) {
  uLongf n = compressBound(sData.size());
  std::string s(n, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(s.data()), &n, reinterpret_cast<const Bytef*>(sData.data()),
                      sData.size(), nLevel),
            Z_OK);
  s.resize(n);
  return s;
}
}  // namespace

// The output string is sized ahead from the ratio seen so far; streams whose
// ratio changes on the way must still come back whole, and a prediction far
// above the real size must not stay held by the result.
TEST(Compress, InflatesStreamsWhoseRatioChanges) {
  const std::size_t kChunk = 256 * 1024;
  struct {
    std::string sData;
    const char* pszWhy;
  } aCases[] = {
      {PaymentLikeText(kChunk), "exactly one inflation chunk"},
      {PaymentLikeText(3 * kChunk + 1), "one byte past a chunk"},
      {PaymentLikeText(4u << 20) + RandomBytes(3u << 20, 1), "text, then bytes that do not compress"},
      {RandomBytes(1u << 20, 2) + PaymentLikeText(12u << 20), "random start predicts a small output"},
      {PaymentLikeText(1u << 20) + std::string(20u << 20, 'a'), "text, then a run past the trusted ratio"},
      {std::string(3u << 20, '\0'), "only a run"},
  };
  for (auto& c : aCases) {
    CCompressor z;
    std::string sOut = "x";
    ASSERT_TRUE(z.bDecompress(Zlib(c.sData, 6), sOut)) << c.pszWhy << ": " << z.sLastError();
    EXPECT_TRUE(sOut == c.sData) << c.pszWhy << ": " << sOut.size() << " of " << c.sData.size() << " bytes";
    EXPECT_LE(sOut.capacity(), sOut.size() + sOut.size() / 4 + kChunk) << c.pszWhy;
  }
  // Bytes after the end of the stream are not read.
  CCompressor z;
  std::string sText = PaymentLikeText(300000), sOut;
  ASSERT_TRUE(z.bDecompress(Zlib(sText, 6) + "trailing bytes", sOut)) << z.sLastError();
  EXPECT_TRUE(sOut == sText);
}

// Past 64 MiB the ratio limit stops a stream of zeros (about 1030:1 at level
// 9) before the 1 GiB cap does; switched off, the same stream inflates.
TEST(Compress, RatioLimitStopsARunPast64MiB) {
  std::string sBomb = Zlib(std::string(80u << 20, '\0'), 9);
  CCompressor z;
  std::string sOut = "x";
  EXPECT_FALSE(z.bDecompress(sBomb, sOut));
  EXPECT_TRUE(sOut.empty());
  EXPECT_NE(z.sLastError().find("1000:1"), std::string::npos) << z.sLastError();
  z.SetMaxRatio(0);
  ASSERT_TRUE(z.bDecompress(sBomb, sOut)) << z.sLastError();
  EXPECT_EQ(sOut.size(), 80u << 20);
  EXPECT_EQ(sOut.find_first_not_of('\0'), std::string::npos);
}

// The zlib wrapping (two header bytes, Adler-32 trailer) is checked with
// zlib's own verdicts and words, whichever byte is wrong.
TEST(Compress, HeaderAndTrailerFaultsReadAsZlibReportsThem) {
  const std::string sText = PaymentLikeText(600000);
  const std::string sGood = Zlib(sText, 6);
  std::string sBadCheck = sGood;
  sBadCheck[sBadCheck.size() - 1] ^= 0x01;
  const std::string sBody = sGood.substr(2);
  struct {
    std::string sStream;
    const char* pszMessage;  // empty: inflates to sText
  } aCases[] = {
      {"", "flux zlib tronqué"},
      {"\x78", "flux zlib tronqué"},
      {std::string("\x78\x00", 2) + sBody, "flux zlib invalide: incorrect header check"},
      {"\x77\x09" + sBody, "flux zlib invalide: unknown compression method"},
      {"\x88\x1c" + sBody, "flux zlib invalide: invalid window size"},
      {"\x78\xbb\x01\x02", "flux zlib tronqué"},  // preset dictionary, its id cut
      {"\x78\xbb\x01\x02\x03\x04" + sBody, "flux zlib invalide: 2"},
      {sBadCheck, "flux zlib invalide: incorrect data check"},
      {sGood.substr(0, sGood.size() - 1), "flux zlib tronqué"},
      {sGood.substr(0, sGood.size() - 4), "flux zlib tronqué"},
      {"\x78\x01" + sBody, ""},  // another level's header bytes: not checked against the data
      {sGood + sGood, ""},
  };
  for (auto& c : aCases) {
    CCompressor z;
    std::string sOut = "x";
    bool bOk = z.bDecompress(c.sStream, sOut);
    if (*c.pszMessage) {
      EXPECT_FALSE(bOk) << c.pszMessage;
      EXPECT_EQ(z.sLastError(), c.pszMessage);
      EXPECT_TRUE(sOut.empty()) << c.pszMessage;
    } else {
      EXPECT_TRUE(bOk) << z.sLastError();
      EXPECT_TRUE(sOut == sText);
    }
    // zlib's own wrapped mode agrees on success or failure.
    uLongf n = sText.size() + 1;
    std::string sRef(n, '\0');
    int rc = uncompress(reinterpret_cast<Bytef*>(sRef.data()), &n,
                        reinterpret_cast<const Bytef*>(c.sStream.data()), c.sStream.size());
    EXPECT_EQ(rc == Z_OK, bOk) << c.pszMessage << " (zlib: " << rc << ")";
  }
}

// Large streams go through libdeflate after zlib has read their start; with
// that path off, zlib alone inflates them. Both must agree on the output and,
// on failure, on the message, wherever the fault sits and whichever limit
// stops the stream.
TEST(Compress, WholeInflationAgreesWithZlibStreaming) {
  // Text and bytes that do not compress, in turns: long enough as a stream,
  // and its start predicts the whole.
  std::string sText;
  for (unsigned n = 0; n < 48; ++n) sText += RandomBytes(64u << 10, n) + PaymentLikeText(96u << 10);
  const std::string sGood = Zlib(sText, 6);
  ASSERT_GT(sGood.size(), 2u << 20);  // long enough for the one-pass path
  auto Flipped = [&](std::size_t nAt) {
    std::string s = sGood;
    s[nAt] ^= 0x20;
    return s;
  };
  struct {
    std::string sStream;
    std::uint64_t nMaxOutput;  // 0: the default
    const char* pszWhy;
  } aCases[] = {
      {sGood, 0, "whole stream"},
      {sGood + "trailing bytes", 0, "bytes after the stream"},
      {Flipped(sGood.size() / 8), 0, "fault in the start zlib reads"},
      {Flipped(sGood.size() * 3 / 4), 0, "fault past it"},
      {Flipped(sGood.size() - 2), 0, "checksum"},
      {sGood.substr(0, sGood.size() - 3), 0, "trailer cut"},
      {sGood.substr(0, sGood.size() * 2 / 3), 0, "stream cut"},
      {sGood, sText.size() - 1, "one byte over the cap"},
      {sGood, sText.size(), "exactly the cap"},
      {sGood, 1u << 20, "cap inside the start"},
      // A start of random bytes predicts a small output; the text after it
      // inflates far beyond: the prediction falls short.
      {Zlib(RandomBytes(3u << 20, 3) + std::string(40u << 20, 'x'), 6), 0, "prediction too small"},
  };
  for (auto& c : aCases) {
    CCompressor zWhole, zStreaming;
    zStreaming.SetWholeInflation(false);
    if (c.nMaxOutput) {
      zWhole.SetMaxOutput(c.nMaxOutput);
      zStreaming.SetMaxOutput(c.nMaxOutput);
    }
    std::string sWhole = "x", sStreaming = "y";
    bool bWhole = zWhole.bDecompress(c.sStream, sWhole);
    bool bStreaming = zStreaming.bDecompress(c.sStream, sStreaming);
    EXPECT_EQ(bWhole, bStreaming) << c.pszWhy;
    EXPECT_EQ(zWhole.sLastError(), zStreaming.sLastError()) << c.pszWhy;
    EXPECT_TRUE(sWhole == sStreaming) << c.pszWhy << ": " << sWhole.size() << " and " << sStreaming.size();
    EXPECT_LE(sWhole.capacity(), sWhole.size() + sWhole.size() / 4 + 256 * 1024) << c.pszWhy;
  }
}
