// Byte classes and small scanners shared by the document's source files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace NXml {

inline bool bXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A tag name ends at white space, "/", ">" or "<".
struct SNameEndTable {
  bool a[256] = {};
  constexpr SNameEndTable() {
    for (unsigned char c : {' ', '\t', '\r', '\n', '/', '>', '<'}) a[c] = true;
  }
};
inline constexpr SNameEndTable kNameEndTable;
inline bool bNameEnd(char c) { return kNameEndTable.a[static_cast<unsigned char>(c)]; }

// The first byte of [p, pEnd) that ends a tag name (pEnd when none). Sixteen
// bytes at a time while that many remain: names are short, but there is one
// in every start and end tag.
inline const char* pNameEnd(const char* p, const char* pEnd) {
#ifdef __SSE2__
  const __m128i kSpace = _mm_set1_epi8(' '), kTab = _mm_set1_epi8('\t'), kLf = _mm_set1_epi8('\n'),
                kCr = _mm_set1_epi8('\r'), kSlash = _mm_set1_epi8('/'), kGt = _mm_set1_epi8('>'),
                kLt = _mm_set1_epi8('<');
  while (pEnd - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, kSpace), _mm_cmpeq_epi8(v, kTab)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, kLf), _mm_cmpeq_epi8(v, kCr)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi8(v, kSlash),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, kGt), _mm_cmpeq_epi8(v, kLt))));
    if (int nMask = _mm_movemask_epi8(m)) return p + __builtin_ctz(static_cast<unsigned>(nMask));
    p += 16;
  }
#endif
  while (p < pEnd && !bNameEnd(*p)) ++p;
  return p;
}

// The first ">", "<", '"' or "'" in [p, pEnd), else pEnd: where a start
// tag ends, breaks off or opens a quoted value.
inline const char* pTagStop(const char* p, const char* pEnd) {
  // Most tags end right after their name.
  if (p < pEnd && (*p == '>' || *p == '<' || *p == '"' || *p == '\'')) return p;
#ifdef __SSE2__
  const __m128i kGt = _mm_set1_epi8('>'), kLt = _mm_set1_epi8('<'), kQuot = _mm_set1_epi8('"'),
                kApos = _mm_set1_epi8('\'');
  while (pEnd - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, kGt), _mm_cmpeq_epi8(v, kLt)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, kQuot), _mm_cmpeq_epi8(v, kApos)));
    if (int nMask = _mm_movemask_epi8(m)) return p + __builtin_ctz(static_cast<unsigned>(nMask));
    p += 16;
  }
#endif
  while (p < pEnd && *p != '>' && *p != '<' && *p != '"' && *p != '\'') ++p;
  return p;
}

// The first cQuote or "<" in [p, pEnd), else pEnd: where a quoted value in a
// start tag ends or breaks off.
inline const char* pQuoteEnd(const char* p, const char* pEnd, char cQuote) {
#ifdef __SSE2__
  const __m128i kQuote = _mm_set1_epi8(cQuote), kLt = _mm_set1_epi8('<');
  while (pEnd - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (int nMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, kQuote), _mm_cmpeq_epi8(v, kLt))))
      return p + __builtin_ctz(static_cast<unsigned>(nMask));
    p += 16;
  }
#endif
  while (p < pEnd && *p != cQuote && *p != '<') ++p;
  return p;
}

inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool bEqualNames(std::string_view a, std::string_view b, bool bIgnoreCase) {
  if (a.size() != b.size()) return false;
  if (!bIgnoreCase) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Length of the start tag at p ("<" through ">", quotes respected); 0 when it
// does not end before pEnd.
inline std::size_t nScanTagLength(const char* p, const char* pEnd) {
  char cQuote = 0;
  for (const char* q = p + 1; q < pEnd; ++q) {
    if (cQuote) {
      if (*q == cQuote) cQuote = 0;
    } else if (*q == '"' || *q == '\'') {
      cQuote = *q;
    } else if (*q == '>') {
      return static_cast<std::size_t>(q + 1 - p);
    }
  }
  return 0;
}

// The first byte of [p, pLast) equal to c, else pLast. Blocks of sixteen
// may read past pLast but never past pBufEnd (the end of the whole text).
inline const char* pFindByte(const char* p, const char* pLast, const char* pBufEnd, char c) {
#ifdef __SSE2__
  const __m128i k = _mm_set1_epi8(c);
  while (p < pLast && pBufEnd - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (int nMask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, k))) {
      const char* q = p + __builtin_ctz(static_cast<unsigned>(nMask));
      return q < pLast ? q : pLast;
    }
    p += 16;
  }
#endif
  while (p < pLast && *p != c) ++p;
  return p < pLast ? p : pLast;
}

// The first "<" or "&" in [p, pLast), else pLast; reads as pFindByte does.
inline const char* pFindMarkupOrReference(const char* p, const char* pLast, const char* pBufEnd) {
  if (pLast - p > 64) {
    // Long texts (base64 order data): the C library's wider search, twice,
    // outruns one pass of two compares here.
    auto pFind = [](const char* q, const char* qEnd, char c) {
      const void* pHit = std::memchr(q, c, static_cast<std::size_t>(qEnd - q));
      return pHit ? static_cast<const char*>(pHit) : qEnd;
    };
    const char* pLt = pFind(p, pLast, '<');
    return pFind(p, pLt, '&');
  }
#ifdef __SSE2__
  const __m128i kLt = _mm_set1_epi8('<'), kAmp = _mm_set1_epi8('&');
  while (p < pLast && pBufEnd - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if (int nMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, kLt), _mm_cmpeq_epi8(v, kAmp)))) {
      const char* q = p + __builtin_ctz(static_cast<unsigned>(nMask));
      return q < pLast ? q : pLast;
    }
    p += 16;
  }
#endif
  while (p < pLast && *p != '<' && *p != '&') ++p;
  return p < pLast ? p : pLast;
}

// One attribute of a start tag, as offsets into the text.
struct SAttributeSpan {
  std::size_t nName, nNameEnd;    // name
  std::size_t nValue, nValueEnd;  // value without quotes (empty when none)
  std::size_t nEnd;               // after the closing quote
};

// Bytes that may end an attribute name ("/" only right before ">").
struct SAttributeNameEndTable {
  bool a[256] = {};
  constexpr SAttributeNameEndTable() {
    for (unsigned char c : {' ', '\t', '\r', '\n', '=', '>', '/'}) a[c] = true;
  }
};
inline constexpr SAttributeNameEndTable kAttributeNameEndTable;

// The first byte of [p, pLast) that may end an attribute name, else pLast;
// reads as pFindByte does.
inline const char* pAttributeNameStop(const char* p, const char* pLast, const char* pBufEnd) {
#ifdef __SSE2__
  const __m128i kSpace = _mm_set1_epi8(' '), kTab = _mm_set1_epi8('\t'), kLf = _mm_set1_epi8('\n'),
                kCr = _mm_set1_epi8('\r'), kSlash = _mm_set1_epi8('/'), kGt = _mm_set1_epi8('>'),
                kEq = _mm_set1_epi8('=');
  while (p < pLast && pBufEnd - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, kSpace), _mm_cmpeq_epi8(v, kTab)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, kLf), _mm_cmpeq_epi8(v, kCr)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi8(v, kSlash),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, kGt), _mm_cmpeq_epi8(v, kEq))));
    if (int nMask = _mm_movemask_epi8(m)) {
      const char* q = p + __builtin_ctz(static_cast<unsigned>(nMask));
      return q < pLast ? q : pLast;
    }
    p += 16;
  }
#endif
  while (p < pLast && !kAttributeNameEndTable.a[static_cast<unsigned char>(*p)]) ++p;
  return p < pLast ? p : pLast;
}

// Reads the attribute at or after nPos in the start tag ending at nTagEnd
// (the offset after ">"). False when no further attribute.
inline bool bScanAttribute(std::string_view svText, std::size_t nPos, std::size_t nTagEnd,
                           SAttributeSpan& a) {
  const char* const pBase = svText.data();
  const char* const pBufEnd = pBase + svText.size();
  const char* const pLast = pBase + nTagEnd - 1;  // the ">"
  const char* p = pBase + nPos;
  auto offset = [pBase](const char* q) { return static_cast<std::size_t>(q - pBase); };
  while (p < pLast && bXmlSpace(*p)) ++p;
  if (p >= pLast || *p == '/' || *p == '>') return false;
  a.nName = offset(p);
  for (;;) {
    p = pAttributeNameStop(p, pLast, pBufEnd);
    if (p < pLast && *p == '/' && p + 1 != pLast) {
      ++p;  // "/" inside a name
      continue;
    }
    break;
  }
  a.nNameEnd = offset(p);
  while (p < pLast && bXmlSpace(*p)) ++p;
  if (p < pLast && *p == '=') {
    ++p;
    while (p < pLast && bXmlSpace(*p)) ++p;
    char c = p < pLast ? *p : 0;
    if (c == '"' || c == '\'') {
      // A quote never closed inside the tag runs to its end.
      const char* pClose = pFindByte(p + 1, pLast, pBufEnd, c);
      a.nValue = offset(p + 1);
      a.nValueEnd = offset(pClose);
      a.nEnd = pClose < pLast ? offset(pClose + 1) : offset(pLast);
      return true;
    }
    a.nValue = offset(p);
    while (p < pLast && !bXmlSpace(*p) && *p != '>') ++p;
    a.nValueEnd = offset(p);
    a.nEnd = offset(p);
    return true;
  }
  a.nValue = a.nValueEnd = a.nNameEnd;
  a.nEnd = a.nNameEnd;
  if (a.nEnd == a.nName) a.nEnd = a.nName + 1;  // a stray byte: step over it
  return true;
}

}  // namespace NXml
