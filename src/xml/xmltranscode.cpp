/*
 * Measures the leading ASCII run with wide word tests, and converts UTF-8 to Windows-1252 by
 * copying ASCII runs in bulk and decoding each non-ASCII sequence as one character. Both public
 * converters share one loop that writes at or behind its read position, so the in-place form needs
 * no second buffer. The output is then shrunk to the number of bytes written.
 */
#include "xml/xmltranscode.h"

#include <cstdint>
#include <cstring>

#include "foundation/codepage_internal.h"
#include "foundation/utf8decode.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace NXml {

std::size_t nAsciiPrefix(std::string_view sv) {
  const char* p = sv.data();
  const std::size_t n = sv.size();
  std::size_t i = 0;
#ifdef __SSE2__
  // Four 16-byte loads are ORed so that one movemask tests 64 bytes. On a hit, the 16-byte loop
  // pins the byte down with the lowest set mask bit. For example, with 200 bytes and a high byte
  // at 70, the block 64–127 hits, and the 16-byte load at 64 has mask bit 6, giving 70.
  for (; i + 64 <= n; i += 64) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) break;
  }
  for (; i + 16 <= n; i += 16) {
    int nMask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (nMask) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(nMask)));
  }
#else
  // Without SSE2, eight bytes are tested per word. memcpy avoids unaligned loads, and on a hit the
  // byte loop below finds the exact position.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
#endif
  // Handles the tail that is shorter than a block, and also the word that hit in the portable
  // path.
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return i;
  }
  return n;
}

namespace {

// The conversion loop, writing at pOut, which may be p itself: a character
// never takes more bytes out than in. Returns the bytes written.
std::size_t nUtf8ToCp1252(const unsigned char* p, std::size_t n, char* pOut, bool& bExact) {
  std::size_t i = 0, w = 0;
  bExact = true;
  while (i < n) {
    std::size_t nAscii = nAsciiPrefix(std::string_view(reinterpret_cast<const char*>(p) + i, n - i));
    // memmove because input and output overlap in place. The copy is skipped while both positions
    // coincide, which stays true until the first multi-byte character shrinks the output.
    if (pOut + w != reinterpret_cast<const char*>(p) + i) std::memmove(pOut + w, p + i, nAscii);
    w += nAscii;
    i += nAscii;
    while (i < n && p[i] >= 0x80) {
      std::uint32_t cp = 0;
      unsigned char c = '?';
      // Beyond the BMP the UTF-16 route sees a surrogate pair: one "?".
      bool bMapped = NText::bDecodeUtf8Sequence(p, n, i, cp) && cp < 0x10000 &&
                     NText::NCodePageDetail::WideToCp1252(static_cast<char16_t>(cp), c);
      // A failed decode, a code point above U+FFFF, or a character with no Windows-1252 form each
      // write one '?' and clear bExact.
      if (!bMapped) {
        c = '?';
        bExact = false;
      }
      pOut[w++] = static_cast<char>(c);
    }
  }
  return w;
}

}  // namespace

bool bUtf8ToCp1252(std::string_view svIn, std::string& sOut) {
  // Sized to the input first, since the output never grows, then trimmed to the length returned.
  sOut.resize(svIn.size());
  bool bExact = true;
  sOut.resize(
      nUtf8ToCp1252(reinterpret_cast<const unsigned char*>(svIn.data()), svIn.size(), sOut.data(), bExact));
  return bExact;
}

bool bUtf8ToCp1252InPlace(std::string& s) {
  bool bExact = true;
  s.resize(nUtf8ToCp1252(reinterpret_cast<const unsigned char*>(s.data()), s.size(), s.data(), bExact));
  return bExact;
}

}  // namespace NXml
