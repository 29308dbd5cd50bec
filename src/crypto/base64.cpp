/*
 * Converts byte strings to and from base64 and hexadecimal. Encoding works in groups of three
 * bytes with "=" padding. Decoding runs a fast path over whole quartets through nBase64Quartet and
 * falls back to a character-by-character state machine, using the local table kDecode, for white
 * space, padding and bad input. Hex decoding accepts either case and skips white space and ':'
 * between pairs. On any decoding failure the output string is left empty.
 */
#include "crypto/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "foundation/base64quartet.h"

namespace NCrypto {
namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Builds, at compile time, a 256-entry table that gives each alphabet character its 6-bit value
// and gives -1 to every other byte, "=" included. The decoder therefore tests for padding before
// it looks a character up.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> a{};
  for (auto& v : a) v = -1;
  for (int i = 0; i < 64; ++i) a[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return a;
}
constexpr auto kDecode = MakeDecodeTable();

constexpr std::uint32_t kQuartetBad = NText::kBase64QuartetBad;
using NText::nBase64Quartet;

bool IsSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HexEncode(std::string_view s, const char* pszDigits) {
  std::string out(s.size() * 2, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    out[2 * i] = pszDigits[b >> 4];
    out[2 * i + 1] = pszDigits[b & 15];
  }
  return out;
}
}  // namespace

std::string sBase64Encode(std::string_view s) {
  std::string out;
  // Four characters for each started group of three bytes. For example, 4 bytes give (4+2)/3*4 = 8
  // characters: one full group and one padded group.
  out.resize((s.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0, o = 0, n = s.size();
  for (; i + 3 <= n; i += 3) {
    std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out[o++] = kAlphabet[v >> 18];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = kAlphabet[(v >> 6) & 63];
    out[o++] = kAlphabet[v & 63];
  }
  // One or two bytes remain: one byte gives two characters and "==", two bytes give three
  // characters and "=".
  if (i < n) {
    std::uint32_t v = p[i] << 16;
    if (i + 1 < n) v |= p[i + 1] << 8;
    out[o++] = kAlphabet[v >> 18];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    out[o++] = '=';
  }
  return out;
}

bool bBase64Decode(std::string_view sText, std::string& sOut) {
  // Every four characters give at most three bytes; the slack lets the fast
  // loop store eight bytes at a time.
  sOut.clear();
  // For example, 8 characters of text reserve 6+8 = 14 bytes, so the 8-byte store at w = 0 stays
  // inside the buffer even though only 6 of those bytes are kept.
  sOut.resize(sText.size() / 4 * 3 + 8);
  const auto* p = reinterpret_cast<const unsigned char*>(sText.data());
  const std::size_t n = sText.size();
  char* pOut = sOut.data();
  std::size_t i = 0, w = 0;
  std::uint32_t acc = 0;
  int nInGroup = 0, nPad = 0;
  while (i < n) {
    // The fast path runs only between groups, when nothing is pending in acc and no "=" has been
    // seen.
    if (nInGroup == 0 && nPad == 0) {
      // Whole quartets of alphabet characters, the common case, skip the
      // state machine below; anything else (white space, "=", damage) falls
      // through to it one character at a time.
      while (i + 8 <= n) {
        // A quartet is usable only when kQuartetBad is clear in its result. Its three data bytes
        // sit in the low 24 bits, high byte first, as the single-quartet branch below reads them.
        std::uint32_t a = nBase64Quartet(p + i), b = nBase64Quartet(p + i + 4);
        if ((a | b) & kQuartetBad) break;
        // Both quartets' 24 bits are packed at the top of a 64-bit word and byte-swapped, so that
        // on a little-endian host memory holds a's three bytes, b's three bytes and two zeros. w
        // advances by 6, so the zeros are overwritten by the next store or cut off by the final
        // resize.
        std::uint64_t v = __builtin_bswap64((static_cast<std::uint64_t>(a) << 40) | (std::uint64_t{b} << 16));
        std::memcpy(pOut + w, &v, 8);
        w += 6;
        i += 8;
      }
      if (i + 4 <= n) {
        std::uint32_t a = nBase64Quartet(p + i);
        if (!(a & kQuartetBad)) {
          pOut[w] = static_cast<char>(a >> 16);
          pOut[w + 1] = static_cast<char>(a >> 8);
          pOut[w + 2] = static_cast<char>(a);
          w += 3;
          i += 4;
          continue;
        }
      }
      // All input went through the fast path; stop before reading p[n].
      if (i == n) break;
    }
    char c = static_cast<char>(p[i++]);
    if (IsSpace(c)) continue;
    if (c == '=') {
      // "=" is allowed only after at least two data characters of a group and only up to the
      // fourth position. For example, "QQ==" reaches nInGroup 2 and nPad 2, while "Q===" fails,
      // and so does a third "=" after "QQ".
      if (nInGroup < 2 || ++nPad + nInGroup > 4) return sOut.clear(), false;
      continue;
    }
    int v = kDecode[static_cast<unsigned char>(c)];
    // Once any "=" has been seen, no further data character may come, because nPad never returns
    // to 0. Only white space can follow a padded group, which makes it the last group.
    if (v < 0 || nPad) return sOut.clear(), false;  // foreign character, or data after "="
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    if (++nInGroup == 4) {
      pOut[w] = static_cast<char>(acc >> 16);
      pOut[w + 1] = static_cast<char>(acc >> 8);
      pOut[w + 2] = static_cast<char>(acc);
      w += 3;
      acc = 0;
      nInGroup = 0;
    }
  }
  // The input ended on a group boundary without padding.
  if (nInGroup == 0 && nPad == 0) {
    sOut.resize(w);
    return true;
  }
  // Unpadded short tails fail here: "QQ" leaves nInGroup 2 and nPad 0.
  if (nInGroup + nPad != 4) return sOut.clear(), false;  // truncated group
  // Moves the pending bits into the positions a full group would hold. With "QQ==", acc holds 12
  // bits that are shifted up by 12, and one byte is kept; with three data characters, two bytes
  // are kept.
  acc <<= 6 * nPad;
  pOut[w++] = static_cast<char>(acc >> 16);
  if (nInGroup == 3) pOut[w++] = static_cast<char>(acc >> 8);
  sOut.resize(w);
  return true;
}

std::string sHexEncode(std::string_view s) { return HexEncode(s, "0123456789ABCDEF"); }
std::string sHexEncodeLower(std::string_view s) { return HexEncode(s, "0123456789abcdef"); }

bool bHexDecode(std::string_view sText, std::string& sOut) {
  sOut.clear();
  int nHigh = -1;
  for (char c : sText) {
    // Separators are allowed only between pairs: "AB:CD" and "AB CD" decode to two bytes, while
    // "A:B" fails.
    if (IsSpace(c) || c == ':') {
      if (nHigh >= 0) return sOut.clear(), false;  // separator inside a pair
      continue;
    }
    int v = HexValue(c);
    if (v < 0) return sOut.clear(), false;
    if (nHigh < 0) {
      nHigh = v;
    } else {
      sOut.push_back(static_cast<char>(nHigh << 4 | v));
      nHigh = -1;
    }
  }
  // An unpaired last digit, as in "ABC", fails.
  if (nHigh >= 0) return sOut.clear(), false;
  return true;
}

}  // namespace NCrypto
