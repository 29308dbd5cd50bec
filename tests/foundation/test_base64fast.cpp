// The lenient decoder's quartet-at-a-time path against a one-character state
// machine: same bytes with foreign characters, padding and a short output
// buffer at every position of the blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/textutil.h"

namespace {

// Maps a character to its 6-bit value, '=' to -2 and anything else to -1. This includes bytes
// above 0x7F, which match no range whether char is signed or not.
int nValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return -2;
  return -1;
}

// Characters outside the alphabet are skipped, "=" counts as a padded
// position, output stops at the capacity.
std::vector<std::uint8_t> Reference(const std::string& s, std::size_t nCapacity) {
  std::vector<std::uint8_t> ab;
  std::uint32_t v = 0;
  int nCounted = 0, nPads = 0;
  for (char c : s) {
    // The capacity is checked before each character, so once the output is full the rest of the
    // text is ignored. Capacity 0 gives an empty result.
    if (ab.size() >= nCapacity) break;
    int d = nValue(c);
    if (d == -1) continue;
    // Every counted character shifts in 6 bits, with '=' adding zero bits, so four of them fill 24
    // bits.
    v <<= 6;
    if (d == -2) {
      ++nPads;
    } else {
      v |= static_cast<std::uint32_t>(d);
    }
    if (++nCounted < 4) continue;
    const std::uint8_t a[3] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v)};
    // Each pad drops one trailing byte. For example, "QQ==" gives v = 0x410000 and the single byte
    // 0x41. Three or four pads give no bytes.
    for (int k = 0; k < 3 - nPads && ab.size() < nCapacity; ++k) ab.push_back(a[k]);
    v = 0;
    nCounted = nPads = 0;
  }
  return ab;
}

void ExpectSame(const std::string& s, std::size_t nCapacity) {
  // The buffer is prefilled with 0xEE and has one byte more than the capacity. It is then cut to
  // the count the decoder returns, and only that is compared.
  std::vector<std::uint8_t> ab(nCapacity + 1, 0xEE);
  ab.resize(NText::Base64Decode(s.data(), s.size(), ab.data(), nCapacity));
  EXPECT_EQ(ab, Reference(s, nCapacity)) << s << " capacity " << nCapacity;
}

TEST(Base64LenientFast, OddCharactersAndCapacities) {
  std::mt19937 rng(3);
  std::string sBytes(30, '\0');
  for (char& c : sBytes) c = static_cast<char>(rng());
  // 30 is a multiple of 3, so the clean text has no padding.
  const std::string sClean = NText::Base64Encode(sBytes);  // 40 characters
  // Each odd character is inserted once at every position from before the first character to after
  // the last. Each resulting text is checked at ten capacities, from 0 to above the 30 decoded
  // bytes.
  for (char cOdd : {'\n', '=', '!', '\x80', '\0'}) {
    for (std::size_t nAt = 0; nAt <= sClean.size(); ++nAt) {
      std::string s = sClean;
      s.insert(nAt, 1, cOdd);
      for (std::size_t nCapacity : {0u, 1u, 2u, 3u, 4u, 16u, 29u, 30u, 31u, 64u}) ExpectSame(s, nCapacity);
    }
  }
}

TEST(Base64LenientFast, RandomTexts) {
  std::mt19937 rng(13);
  const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \r\n!";
  for (int nCase = 0; nCase < 2000; ++nCase) {
    // Texts up to 59 characters long, drawn from the alphabet, padding, whitespace and '!', with a
    // capacity below 50.
    std::string s(rng() % 60, ' ');
    for (char& c : s) c = kChars[rng() % (sizeof kChars - 1)];
    ExpectSame(s, rng() % 50);
  }
}

}  // namespace
