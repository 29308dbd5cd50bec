// Table-driven decoding of four base64 characters at once, shared by the
// lenient decoder here and the strict one of the crypto toolkit.
#pragma once
#include <cstdint>

namespace NText {

// Set in a decoded quartet when one of its characters is outside the
// alphabet ("=", white space and anything else).
inline constexpr std::uint32_t kBase64QuartetBad = 0xFF000000u;

// Per position in a quartet, each character's six bits already shifted into
// place; a character outside the alphabet sets bits above the 24 a quartet
// fills, so four lookups ORed together decode and check at once.
struct SBase64QuartetTables {
  std::uint32_t a[4][256] = {};
  constexpr SBase64QuartetTables() {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int k = 0; k < 4; ++k) {
      for (int c = 0; c < 256; ++c) a[k][c] = kBase64QuartetBad;
      for (int v = 0; v < 64; ++v)
        a[k][static_cast<unsigned char>(kAlphabet[v])] = static_cast<std::uint32_t>(v) << (6 * (3 - k));
    }
  }
};
inline constexpr SBase64QuartetTables kBase64Quartet;

// The 24 bits of the quartet at p, or a value with kBase64QuartetBad bits.
inline std::uint32_t nBase64Quartet(const unsigned char* p) {
  return kBase64Quartet.a[0][p[0]] | kBase64Quartet.a[1][p[1]] | kBase64Quartet.a[2][p[2]] |
         kBase64Quartet.a[3][p[3]];
}

}  // namespace NText
