/*
 * Tests the MD5, SHA-1 and SHA-256 digest and HMAC helpers against published vectors, lengths at
 * the padding edges, the reusable SDigestHolder and keys around the 64-byte block. An
 * SDigestHolder pairs an algorithm number with a hash object that the first call needing it
 * creates, as nDigestSize and pHashBytes show here. pHashText and pHashBytes return a pointer to
 * the digest bytes, and repeated calls on one holder give the same result, so each starts from the
 * initial state. An unknown algorithm number gives no object, a null digest, size zero and an
 * empty HMAC.
 */
#include <gtest/gtest.h>

#include "foundation/hash.h"

using namespace CHashGen;

namespace {

// Lower-case hex of a byte vector through HexLower.
std::string Hex(const std::vector<std::uint8_t>& ab) { return HexLower(ab.data(), ab.size()); }

// A million 'a' characters and a 56-character text, both used in the SHA cases.
const std::string kMillionA(1000000, 'a');
const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

}  // namespace

TEST(Hash, PublishedVectors) {
  struct {
    std::uint32_t nAlgorithm;
    std::string sData;
    const char* pszHex;
  } const cases[] = {
      // RFC 1321 appendix A.5
      {kHashMD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {kHashMD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
      {kHashMD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {kHashMD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {kHashMD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {kHashMD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {kHashMD5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      // FIPS 180 examples
      {kHashSHA1, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {kHashSHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {kHashSHA1, k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {kHashSHA1, kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {kHashSHA2_256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {kHashSHA2_256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {kHashSHA2_256, k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {kHashSHA2_256, kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // Only the first 20 characters of the data go into a failure message, keeping the million-byte
    // case readable.
    EXPECT_EQ(DigestHex(c.nAlgorithm, c.sData), c.pszHex) << c.nAlgorithm << " " << c.sData.substr(0, 20);
  }
}

TEST(Hash, PaddingBoundaries) {
  // 55, 56, 63, 64 and 65 bytes put the length in the same or a further block;
  // the digest of a byte string must not depend on how it was split.
  for (std::size_t n : {55u, 56u, 63u, 64u, 65u, 119u, 120u}) {
    std::string s(n, 'x');
    for (std::uint32_t nAlg : {kHashMD5, kHashSHA1, kHashSHA2_256}) {
      SDigestHolder holder{nAlg, nullptr};
      // The holder starts with no object, so this call also creates it. The result is read at once
      // for nDigestSize bytes.
      const std::uint8_t* p = pHashBytes(holder, s.data(), s.size());
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(HexLower(p, nDigestSize(holder)), DigestHex(nAlg, s));
    }
  }
  EXPECT_EQ(DigestHex(kHashSHA1, std::string(64, 'a')), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
}

TEST(Hash, HolderAndReset) {
  SDigestHolder holder{kHashSHA1, nullptr};
  EXPECT_EQ(nDigestSize(holder), 20u);
  ASSERT_TRUE(holder.pHash);
  const std::string sFirst = HexLower(pHashText(holder, "abc"), 20);
  ResetHash(*holder.pHash);
  EXPECT_EQ(HexLower(pHashText(holder, "abc"), 20), sFirst);
  // Without the reset the object still starts from its initial state.
  EXPECT_EQ(HexLower(pHashText(holder, "abc"), 20), sFirst);

  SDigestHolder md5{kHashMD5, nullptr};
  // MakeHash creates the object for a known algorithm. Hashing the same text twice gives the same
  // digest.
  EXPECT_TRUE(MakeHash(md5));
  EXPECT_EQ(HexLower(pHashText(md5, "abc"), 16), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(HexLower(pHashText(md5, "abc"), 16), "900150983cd24fb0d6963f7d28e17f72");
  // A null text hashes as empty, matching the empty-string MD5 in the vector table.
  EXPECT_EQ(HexLower(pHashText(md5, nullptr), 16), "d41d8cd98f00b204e9800998ecf8427e");

  SDigestHolder sha256{kHashSHA2_256, nullptr};
  EXPECT_EQ(nDigestSize(sha256), 32u);
  // The text form stops at the NUL, the byte form does not.
  EXPECT_NE(HexLower(pHashBytes(sha256, "a\0b", 3), 32), DigestHex(kHashSHA2_256, "a"));
  EXPECT_EQ(HexLower(pHashText(sha256, "a\0b"), 32), DigestHex(kHashSHA2_256, "a"));

  // Algorithm number 7 is expected to be unknown, so every call reports failure instead of
  // hashing.
  SDigestHolder bad{7, nullptr};
  EXPECT_FALSE(MakeHash(bad));
  EXPECT_EQ(pHashText(bad, "abc"), nullptr);
  EXPECT_EQ(nDigestSize(bad), 0u);
  EXPECT_TRUE(pHmac(7, "k", "m").empty());
}

TEST(Hmac, Rfc2202AndRfc4231) {
  // The 80- and 131-byte keys exceed the 64-byte block, so those cases go through hashing the key
  // first.
  const std::string sKey0b16(16, '\x0b'), sKey0b20(20, '\x0b');
  const std::string sKeyAA16(16, '\xaa'), sKeyAA20(20, '\xaa'), sKeyAA80(80, '\xaa'), sKeyAA131(131, '\xaa');
  const std::string sDD(50, '\xdd');
  const std::string sLarge = "Test Using Larger Than Block-Size Key - Hash Key First";
  struct {
    std::uint32_t nAlgorithm;
    std::string sKey, sData;
    const char* pszHex;
  } const cases[] = {
      {kHashMD5, sKey0b16, "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {kHashMD5, "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
      {kHashMD5, sKeyAA16, sDD, "56be34521d144c88dbb8c733f0e8b3f6"},
      {kHashMD5, sKeyAA80, sLarge, "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
      {kHashSHA1, sKey0b20, "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
      {kHashSHA1, "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {kHashSHA1, sKeyAA20, sDD, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
      {kHashSHA1, sKeyAA80, sLarge, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {kHashSHA2_256, sKey0b20, "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {kHashSHA2_256, "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {kHashSHA2_256, sKeyAA20, sDD, "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {kHashSHA2_256, sKeyAA131, sLarge, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  // The cases have no names, so the expected hex serves as the failure label.
  for (const auto& c : cases) EXPECT_EQ(Hex(Hmac(c.nAlgorithm, c.sKey, c.sData)), c.pszHex) << c.pszHex;
  // pHmac gives the same bytes as Hmac for the same inputs.
  EXPECT_EQ(Hex(pHmac(kHashSHA1, "Jefe", "what do ya want for nothing?")),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

// A 64-byte key equals the block size and is used as it is. At 65 bytes the key is replaced by its
// digest, which the comparison below shows by passing that digest as the key.
TEST(Hmac, KeyOfBlockSizeIsUsedAsIsLongerIsHashed) {
  const std::string sKey64(64, 'k'), sKey65(65, 'k');
  EXPECT_EQ(Hex(Hmac(kHashSHA1, sKey64, "message")), "0a0b7a314b101739c3557f6b5e1dd6ab55658970");
  EXPECT_EQ(Hex(Hmac(kHashSHA2_256, sKey64, "message")),
            "890f3a16e0ca0aaa3bf180f70fa8e3970b3fd6505e98fde157988dcc19d1685c");
  EXPECT_EQ(Hex(Hmac(kHashSHA1, sKey65, "message")), "9e8b701143a82cdc059a72a86230df264354cdb0");
  EXPECT_EQ(Hex(Hmac(kHashMD5, sKey65, "message")), "dc23d5d92d6f1feb3502b61d7102376b");
  const std::vector<std::uint8_t> abKeyDigest = Digest(kHashSHA1, sKey65);
  const std::string sKeyDigest(abKeyDigest.begin(), abKeyDigest.end());
  EXPECT_EQ(Hmac(kHashSHA1, sKey65, "message"), Hmac(kHashSHA1, sKeyDigest, "message"));
  // An empty key and empty data still give a full 20-byte SHA-1 tag.
  EXPECT_EQ(Hmac(kHashSHA1, "", "").size(), 20u);
}
