// Decoding one UTF-8 character: shared by the code-page conversions and the
// XML transcoder. Inline, so that the XML code's conversion loop keeps it in
// line as it had it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace NText {

// Length of the sequence a lead byte starts and the allowed range of its
// second byte (no overlong forms, no surrogates, nothing above U+10FFFF);
// length 0 for a byte that starts no sequence.
struct SUtf8Lead {
  int nLength;
  unsigned char nLow2, nHigh2;
};

inline SUtf8Lead Utf8LeadOf(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Decodes the character at p[i] (of n bytes), whose lead byte is not ASCII;
// advances i past it, or past the maximal invalid subpart (one U+FFFD's worth)
// when it is not valid, and then returns false.
inline bool bDecodeUtf8Sequence(const unsigned char* p, std::size_t n, std::size_t& i, std::uint32_t& cp) {
  SUtf8Lead lead = Utf8LeadOf(p[i]);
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

}  // namespace NText
