// Base64 with the standard alphabet and "=" padding, no line breaks.
#include <array>
#include <cstring>

#include "foundation/base64quartet.h"
#include "foundation/textutil.h"
#include "webservice/hostvariant.h"

namespace NText {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// In the decode map, alphabet characters map to 0 to 63 and "=" maps to kPad. Every other byte
// maps to kSkip and is ignored by the decoder, including line breaks and blanks.
constexpr signed char kPad = -2;
constexpr signed char kSkip = -1;

// Built at compile time: every entry starts as kSkip, then the 64 alphabet entries are set, then
// "=".
constexpr std::array<signed char, 256> MakeDecodeMap() {
  std::array<signed char, 256> m{};
  for (auto& v : m) v = kSkip;
  for (int i = 0; i < 64; ++i) m[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
  m['='] = kPad;
  return m;
}

constexpr auto kDecode = MakeDecodeMap();

}  // namespace

std::string Base64Encode(const void* pData, std::size_t nLength) {
  std::string s;
  if (!pData) return s;
  auto* p = static_cast<const unsigned char*>(pData);
  // kUnknownLength means pData is a NUL-terminated text, so its length is measured with strlen.
  if (nLength == kUnknownLength) nLength = std::strlen(static_cast<const char*>(pData));
  // The output has four characters per started group of three bytes: 5 bytes give (5+2)/3*4 = 8
  // characters.
  s.reserve((nLength + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= nLength; i += 3) {
    std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    s += kAlphabet[v >> 18];
    s += kAlphabet[(v >> 12) & 63];
    s += kAlphabet[(v >> 6) & 63];
    s += kAlphabet[v & 63];
  }
  // Handles one or two leftover bytes: the single byte "M" gives "TQ==" and the two bytes "Ma"
  // give "TWE=".
  if (std::size_t nRest = nLength - i; nRest > 0) {
    std::uint32_t v = p[i] << 16;
    if (nRest == 2) v |= p[i + 1] << 8;
    s += kAlphabet[v >> 18];
    s += kAlphabet[(v >> 12) & 63];
    s += nRest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    s += '=';
  }
  return s;
}

std::string Base64Encode(std::string_view s) { return Base64Encode(s.data() ? s.data() : "", s.size()); }

std::string Base64Encode(const CHostVariant& vBytes) {
  // A variant that does not hold bytes gives an empty text, the same result as empty bytes.
  if (!vBytes.bIsBytes()) return {};
  const auto& ab = vBytes.abBytes();
  return Base64Encode(ab.data() ? static_cast<const void*>(ab.data()) : "", ab.size());
}

std::size_t Base64Decode(const char* pszText, std::size_t nLength, std::uint8_t* pOut,
                         std::size_t nCapacity) {
  // Returns the number of bytes written. Decoding stops once nCapacity is reached and the
  // remaining input is dropped without an error.
  if (!pszText || !pOut) return 0;
  if (nLength == kUnknownLength) nLength = std::strlen(pszText);
  std::size_t nOut = 0;
  std::uint32_t v = 0;
  int nCounted = 0;
  int nPads = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(pszText);
  for (std::size_t i = 0; i < nLength && nOut < nCapacity; ++i) {
    // Whole quartets of alphabet characters that fit skip the state machine.
    if (nCounted == 0) {
      // A quartet that is not four alphabet characters sets kBase64QuartetBad and falls through to
      // the per-character steps below.
      while (i + 4 <= nLength && nOut + 3 <= nCapacity) {
        std::uint32_t q = nBase64Quartet(p + i);
        if (q & kBase64QuartetBad) break;
        pOut[nOut] = static_cast<std::uint8_t>(q >> 16);
        pOut[nOut + 1] = static_cast<std::uint8_t>(q >> 8);
        pOut[nOut + 2] = static_cast<std::uint8_t>(q);
        nOut += 3;
        i += 4;
      }
      // i already points at the first unused character, so that character is handled below before
      // the loop advances.
      if (i >= nLength || nOut >= nCapacity) break;
    }
    signed char d = kDecode[static_cast<unsigned char>(pszText[i])];
    if (d == kSkip) continue;
    v <<= 6;
    // An "=" still counts toward the quartet, adding six zero bits.
    if (d == kPad) {
      ++nPads;
    } else {
      v |= static_cast<std::uint32_t>(d);
    }
    if (++nCounted < 4) continue;
    const std::uint8_t ab[3] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                static_cast<std::uint8_t>(v)};
    // One pad keeps two bytes and two pads keep one, so "TQ==" yields only "M". Characters after
    // the last complete quartet are never written.
    for (int k = 0; k < 3 - nPads && k < 3 && nOut < nCapacity; ++k) pOut[nOut++] = ab[k];
    v = 0;
    nCounted = 0;
    nPads = 0;
  }
  return nOut;
}

std::vector<std::uint8_t> Base64Decode(std::string_view sText) {
  // Three bytes per four characters plus three covers a trailing partial group; the vector is then
  // cut to the bytes actually written.
  std::vector<std::uint8_t> ab(sText.size() / 4 * 3 + 3);
  ab.resize(Base64Decode(sText.data(), sText.size(), ab.data(), ab.size()));
  return ab;
}

std::string Base64DecodeToString(std::string_view sText) {
  std::vector<std::uint8_t> ab = Base64Decode(sText);
  // Bytes are copied one to one into chars, with no code-page conversion.
  return std::string(ab.begin(), ab.end());
}

}  // namespace NText
