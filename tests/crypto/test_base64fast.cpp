// The quartet-at-a-time decoding against a one-character state machine that
// states the rules plainly: same bytes and same verdict with white space,
// padding and damage at every position of the 4- and 8-character blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/base64.h"

namespace {

// Index in the standard Base64 alphabet, or -1 for any other character.
int nValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Skips space, CR, LF and tab. Allows '=' only after 2 or 3 data characters of a group and only up
// to 4 characters in all, allows no data after '=', and requires padding on a trailing partial
// group. Two data characters and "==" give 1 byte; three and "=" give 2.
bool bReferenceDecode(const std::string& sText, std::string& sOut) {
  sOut.clear();
  std::uint32_t acc = 0;
  int nInGroup = 0, nPad = 0;
  for (char c : sText) {
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    if (c == '=') {
      // The comma operator clears the output and then returns false, so every failure leaves it
      // empty.
      if (nInGroup < 2 || ++nPad + nInGroup > 4) return sOut.clear(), false;
      continue;
    }
    int v = nValue(c);
    if (v < 0 || nPad) return sOut.clear(), false;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (++nInGroup == 4) {
      sOut += static_cast<char>(acc >> 16);
      sOut += static_cast<char>(acc >> 8);
      sOut += static_cast<char>(acc);
      acc = 0;
      nInGroup = 0;
    }
  }
  if (nInGroup == 0 && nPad == 0) return true;
  if (nInGroup + nPad != 4) return sOut.clear(), false;
  // Shifts as though the padded characters were zero bits, so the bytes sit at bits 16 and 8.
  acc <<= 6 * nPad;
  sOut += static_cast<char>(acc >> 16);
  if (nInGroup == 3) sOut += static_cast<char>(acc >> 8);
  return true;
}

void ExpectSameDecoding(const std::string& s) {
  // sFast starts non-empty, so the test also shows that the decoder replaces earlier output, on
  // failure as well.
  std::string sRef, sFast = "stale";
  bool bRef = bReferenceDecode(s, sRef);
  bool bFast = NCrypto::bBase64Decode(s, sFast);
  EXPECT_EQ(bFast, bRef) << s;
  EXPECT_EQ(sFast, sRef) << s;
}

std::string sRandomBytes(std::mt19937& rng, std::size_t n) {
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST(Base64Fast, OneOddCharacterAtEveryPosition) {
  std::mt19937 rng(5);
  // 48 bytes make whole groups, so the text has no padding.
  const std::string sClean = NCrypto::sBase64Encode(sRandomBytes(rng, 48));  // 64 characters
  for (char cOdd : {' ', '\n', '=', '!', '\x80', '\0', '-'}) {
    for (std::size_t nAt = 0; nAt <= sClean.size(); ++nAt) {
      std::string s = sClean;
      // Each character is both inserted and substituted at every position, and also inserted after
      // the last character.
      s.insert(nAt, 1, cOdd);
      ExpectSameDecoding(s);
      s = sClean;
      if (nAt < s.size()) {
        s[nAt] = cOdd;
        ExpectSameDecoding(s);
      }
    }
  }
}

TEST(Base64Fast, EveryLengthWithAndWithoutPadding) {
  std::mt19937 rng(9);
  for (std::size_t n = 0; n < 40; ++n) {
    std::string s = NCrypto::sBase64Encode(sRandomBytes(rng, n));
    ExpectSameDecoding(s);
    ExpectSameDecoding(s + "\r\n");
    // An extra '=' after any padding, and text cut at half its length.
    ExpectSameDecoding(s + "=");
    ExpectSameDecoding(s.substr(0, s.size() / 2));
  }
}

TEST(Base64Fast, RandomLineBreaksAndNoise) {
  std::mt19937 rng(11);
  const char kNoise[] = " \r\n\t=A/+!";
  for (int nCase = 0; nCase < 2000; ++nCase) {
    std::string s = NCrypto::sBase64Encode(sRandomBytes(rng, rng() % 100));
    std::size_t nInserts = rng() % 4;
    for (std::size_t k = 0; k < nInserts; ++k) {
      std::size_t nAt = s.empty() ? 0 : rng() % (s.size() + 1);
      // sizeof kNoise - 1 leaves out the closing NUL; the noise includes '=' and data characters,
      // so some cases stay valid.
      s.insert(nAt, 1, kNoise[rng() % (sizeof kNoise - 1)]);
    }
    ExpectSameDecoding(s);
  }
}

}  // namespace
