#include <gtest/gtest.h>
#include <zlib.h>

#include "crypto/base64.h"
#include "crypto/compress.h"
#include "cryptotest.h"

using namespace NCrypto;
using namespace NCryptoTest;

namespace {
std::string PaymentLikeText(std::size_t nBytes) {
  std::string s;
  for (int i = 0; s.size() < nBytes; ++i)
    s += "<CdtTrfTxInf><PmtId><EndToEndId>E2E-" + std::to_string(i * 7919 % 100000) +
         "</EndToEndId></PmtId><Amt><InstdAmt Ccy=\"EUR\">" + std::to_string(i % 9973) +
         ".42</InstdAmt></Amt>\r\n";
  s.resize(nBytes);
  return s;
}
}  // namespace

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
