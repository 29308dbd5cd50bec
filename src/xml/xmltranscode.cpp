#include "xml/xmltranscode.h"

#include <cstdint>
#include <cstring>

#include "foundation/codepage_internal.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace NXml {

namespace {

// Length of the sequence a lead byte starts and the allowed range of its
// second byte (no overlong forms, no surrogates, nothing above U+10FFFF).
struct SLead {
  int nLength;
  unsigned char nLow2, nHigh2;
};

SLead LeadOf(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Decodes the character at p[i] (not ASCII); advances i past it, or past the
// maximal invalid subpart when it is not valid (then false).
bool bDecodeSequence(const unsigned char* p, std::size_t n, std::size_t& i, std::uint32_t& cp) {
  SLead lead = LeadOf(p[i]);
  cp = p[i] & (0xFFu >> (lead.nLength + 1));
  ++i;
  if (lead.nLength == 0) return false;
  for (int k = 1; k < lead.nLength; ++k) {
    if (i >= n) return false;
    unsigned char b = p[i];
    unsigned char lo = k == 1 ? lead.nLow2 : 0x80;
    unsigned char hi = k == 1 ? lead.nHigh2 : 0xBF;
    if (b < lo || b > hi) return false;
    cp = (cp << 6) | (b & 0x3Fu);
    ++i;
  }
  return true;
}

}  // namespace

std::size_t nAsciiPrefix(std::string_view sv) {
  const char* p = sv.data();
  const std::size_t n = sv.size();
  std::size_t i = 0;
#ifdef __SSE2__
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
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
#endif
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
    if (pOut + w != reinterpret_cast<const char*>(p) + i) std::memmove(pOut + w, p + i, nAscii);
    w += nAscii;
    i += nAscii;
    while (i < n && p[i] >= 0x80) {
      std::uint32_t cp = 0;
      unsigned char c = '?';
      // Beyond the BMP the UTF-16 route sees a surrogate pair: one "?".
      bool bMapped = bDecodeSequence(p, n, i, cp) && cp < 0x10000 &&
                     NText::NCodePageDetail::WideToCp1252(static_cast<char16_t>(cp), c);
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
