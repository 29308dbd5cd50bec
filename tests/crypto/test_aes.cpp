/*
 * Checks CAes against the openssl enc command line in AES-128-CBC with the IV kZeroIv, each tool
 * decrypting what the other encrypted. Further tests cover acceptance of X9.23 padding, refusal of
 * bad keys, of a missing key and of damaged input, and a Base64 round trip with a 256-bit key.
 * Data passes between the tools as files in the shared temporary folder.
 */
#include <gtest/gtest.h>

#include "crypto/aes.h"
#include "crypto/base64.h"
#include "cryptotest.h"

using namespace NCrypto;
using namespace NCryptoTest;

namespace {
const std::string kKey = "0123456789abcdef";
// kKey's bytes in hex, the form openssl -K takes.
const std::string kKeyHex = "30313233343536373839616263646566";
const std::string kZeroIv = "00000000000000000000000000000000";
}  // namespace

// Each length around the block size, checked against "openssl enc" both ways.
TEST(Aes, MatchesOpenSslCommandLineBothWays) {
  for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 1000u}) {
    std::string sPlain(n, 'x');
    for (std::size_t i = 0; i < n; ++i) sPlain[i] = static_cast<char>(i * 7);
    WriteFile(sPath("plain.bin"), sPlain);
    CAes aes;
    ASSERT_TRUE(aes.bSetKey(kKey, 128));
    std::string sCipher;
    ASSERT_TRUE(aes.bEncrypt(sPlain, sCipher)) << aes.sLastError();
    // Padding always adds bytes: 15 gives 16, 16 gives 32 and 0 gives 16.
    EXPECT_EQ(sCipher.size(), (n / 16 + 1) * 16);
    WriteFile(sPath("ours.bin"), sCipher);
    ASSERT_EQ(
        nRun("openssl enc -d -aes-128-cbc -K " + kKeyHex + " -iv " + kZeroIv + " -in ours.bin -out back.bin"),
        0);
    EXPECT_EQ(sReadFile(sPath("back.bin")), sPlain) << n;
    ASSERT_EQ(
        nRun("openssl enc -aes-128-cbc -K " + kKeyHex + " -iv " + kZeroIv + " -in plain.bin -out theirs.bin"),
        0);
    std::string sBack;
    ASSERT_TRUE(aes.bDecrypt(sReadFile(sPath("theirs.bin")), sBack)) << aes.sLastError();
    EXPECT_EQ(sBack, sPlain) << n;
  }
}

// Banks pad E002 data by ANSI X9.23: zero bytes then the count.
TEST(Aes, DecryptionAcceptsX923Padding) {
  // Five data bytes, ten zero bytes and a final 11 (the pad length) make one 16-byte block; -nopad
  // has openssl encrypt it as is.
  std::string sPadded = std::string("hello") + std::string(10, '\0') + "\x0b";
  WriteFile(sPath("x923.bin"), sPadded);
  ASSERT_EQ(nRun("openssl enc -aes-128-cbc -nopad -K " + kKeyHex + " -iv " + kZeroIv +
                 " -in x923.bin -out x923.enc"),
            0);
  CAes aes;
  ASSERT_TRUE(aes.bSetKey(kKey));
  std::string s;
  ASSERT_TRUE(aes.bDecrypt(sReadFile(sPath("x923.enc")), s)) << aes.sLastError();
  EXPECT_EQ(s, "hello");
}

TEST(Aes, RejectsWrongKeysAndDamagedInput) {
  CAes aes;
  for (std::size_t n : {0u, 8u, 15u, 17u, 31u, 33u}) {
    // Key lengths of 0, 8, 15, 17, 31 and 33 bytes are refused with a message about the AES key.
    EXPECT_FALSE(aes.bSetKey(std::string(n, 'k'))) << n;
    EXPECT_NE(aes.sLastError().find("clé AES"), std::string::npos);
  }
  // A 16-byte key given with a bit count of 256 fails.
  EXPECT_FALSE(aes.bSetKey(kKey, 256));  // bit count does not match the key
  std::string s;
  EXPECT_FALSE(aes.bEncrypt("x", s));  // no key set
  ASSERT_TRUE(aes.bSetKey(kKey));
  EXPECT_FALSE(aes.bDecrypt("", s));
  // Ciphertext must be whole blocks, so 17 bytes fails.
  EXPECT_FALSE(aes.bDecrypt(std::string(17, 'a'), s));
  EXPECT_FALSE(aes.bDecryptFromBase64("not base64!", s));
  // A block whose last plain byte is 0 or above 16 is bad padding.
  WriteFile(sPath("badpad.bin"), std::string(15, 'a') + "\x20");
  ASSERT_EQ(nRun("openssl enc -aes-128-cbc -nopad -K " + kKeyHex + " -iv " + kZeroIv +
                 " -in badpad.bin -out badpad.enc"),
            0);
  EXPECT_FALSE(aes.bDecrypt(sReadFile(sPath("badpad.enc")), s));
  EXPECT_NE(aes.sLastError().find("remplissage"), std::string::npos);
  // A failed decryption leaves the output empty.
  EXPECT_TRUE(s.empty());
}

TEST(Aes, Base64RoundTripWith256BitKey) {
  CAes aes;
  ASSERT_TRUE(aes.bSetKey(std::string(32, '\x5a'), 256));
  std::string sB64, sBack;
  ASSERT_TRUE(aes.bEncryptToBase64("order data", sB64));
  // The Base64 output is a single line.
  EXPECT_EQ(sB64.find('\n'), std::string::npos);
  ASSERT_TRUE(aes.bDecryptFromBase64(sB64, sBack));
  EXPECT_EQ(sBack, "order data");
}
