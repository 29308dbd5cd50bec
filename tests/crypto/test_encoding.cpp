/*
 * Checks base64, hex, SHA-256 and the random helpers against published answers and against their
 * own one-shot forms. The decoders must also reject damaged text and leave their output empty when
 * they do. SHA-256 is reached three ways here: through free functions, through CDigest with a
 * chosen text encoding, and through the incremental CSha256.
 */
#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "crypto/digest.h"
#include "crypto/random.h"

using namespace NCrypto;

TEST(Base64, Rfc4648Vectors) {
  const char* aVectors[][2] = {{"", ""},
                               {"f", "Zg=="},
                               {"fo", "Zm8="},
                               {"foo", "Zm9v"},
                               {"foob", "Zm9vYg=="},
                               {"fooba", "Zm9vYmE="},
                               {"foobar", "Zm9vYmFy"}};
  for (auto& v : aVectors) {
    EXPECT_EQ(sBase64Encode(v[0]), v[1]);
    std::string s;
    EXPECT_TRUE(bBase64Decode(v[1], s)) << v[1];
    EXPECT_EQ(s, v[0]);
  }
}

TEST(Base64, DecodingSkipsLineBreaksAndRejectsDamage) {
  std::string s;
  EXPECT_TRUE(bBase64Decode("Zm9v\r\nYmFy\n", s));
  EXPECT_EQ(s, "foobar");
  struct {
    const char* psz;
    const char* pszWhy;
  } aBad[] = {
      {"Zm9vYmF", "truncated group"},    {"Zm9vY", "one character left over"},
      {"Zm9v!mFy", "foreign character"}, {"Zg==Zg==", "data after padding"},
      {"Z===", "too much padding"},      {"=Zg=", "padding first"},
      {"Zm9vYg=", "padding short"},
  };
  for (auto& c : aBad) {
    // The output is primed with one byte, so a failure that merely leaves the output alone does
    // not pass.
    s.assign(1, 'x');
    EXPECT_FALSE(bBase64Decode(c.psz, s)) << c.pszWhy;
    EXPECT_TRUE(s.empty()) << c.pszWhy;
  }
}

TEST(Base64, AllByteValuesRoundTrip) {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  std::string t;
  ASSERT_TRUE(bBase64Decode(sBase64Encode(s), t));
  EXPECT_EQ(t, s);
}

TEST(Hex, EncodesUpperAndDecodesEitherCase) {
  EXPECT_EQ(sHexEncode("\x01\xab\xff"), "01ABFF");
  EXPECT_EQ(sHexEncodeLower("\x01\xab\xff"), "01abff");
  std::string s;
  // Colons and spaces between byte pairs are skipped. A separator inside a pair ("0:1"), an odd
  // digit count ("0") or a non-hex digit ("0g") fails.
  EXPECT_TRUE(bHexDecode("01:ab FF", s));
  EXPECT_EQ(s, "\x01\xab\xff");
  EXPECT_FALSE(bHexDecode("0", s));
  EXPECT_FALSE(bHexDecode("0g", s));
  EXPECT_FALSE(bHexDecode("0:1", s));
}

namespace {

// An empty result on a bad literal makes the comparison below fail visibly, rather than compare
// against half-decoded bytes.
std::string sHexDecodeOrEmpty(std::string_view sHex) {
  std::string s;
  return bHexDecode(sHex, s) ? s : std::string();
}

}  // namespace

TEST(Digest, Sha256KnownAnswers) {
  // FIPS 180-2 examples.
  EXPECT_EQ(sSha256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(sSha256Hex(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  CDigest d;
  EXPECT_TRUE(d.bSetAlgorithm("sha256"));
  EXPECT_FALSE(d.bSetAlgorithm("md5"));
  // The encoding changes only the text form of the same digest, so switching back to hex must give
  // what sSha256Hex gives.
  EXPECT_TRUE(d.bSetEncoding("base64"));
  EXPECT_EQ(d.sHash("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  EXPECT_TRUE(d.bSetEncoding("hex"));
  EXPECT_EQ(d.sHash("abc"), sSha256Hex("abc"));
  EXPECT_FALSE(d.bSetEncoding("base32"));
}

TEST(Digest, Sha256InPiecesMatchesOneShot) {
  // FIPS 180-2 two-block message, split at every position; then a longer
  // text fed in uneven pieces, and a second round after sFinal.
  const std::string sTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string sExpected =
      sHexDecodeOrEmpty("248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1");
  ASSERT_EQ(sSha256(sTwoBlocks), sExpected);
  CSha256 sha;
  // The same CSha256 is reused on every pass, which relies on sFinal returning it to a fresh
  // state. The first and last splits feed an empty piece, which must change nothing.
  for (std::size_t nSplit = 0; nSplit <= sTwoBlocks.size(); ++nSplit) {
    sha.Update(std::string_view(sTwoBlocks).substr(0, nSplit));
    sha.Update(std::string_view(sTwoBlocks).substr(nSplit));
    ASSERT_EQ(sha.sFinal(), sExpected) << "split at " << nSplit;
  }
  std::string sLong;
  for (int i = 0; i < 5000; ++i) sLong += static_cast<char>(i * 7 + i / 13);
  // The steps sit around the 64-byte SHA-256 block: 63 and 65 leave partial blocks that must carry
  // into the next Update, and 4999 leaves a one-byte last piece.
  for (std::size_t nStep : {1u, 63u, 64u, 65u, 4999u}) {
    for (std::size_t i = 0; i < sLong.size(); i += nStep)
      sha.Update(std::string_view(sLong).substr(i, nStep));
    EXPECT_EQ(sha.sFinal(), sSha256(sLong)) << "pieces of " << nStep;
  }
  // With nothing fed since the last sFinal, the result must be the hash of the empty string.
  EXPECT_EQ(sha.sFinal(), sSha256(""));
}

TEST(Random, SixteenFreshBytes) {
  std::string a = sRandom16(), b = sRandom16();
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b);
  std::string h = sRandom16Hex();
  EXPECT_EQ(h.size(), 32u);
  EXPECT_EQ(h.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}
