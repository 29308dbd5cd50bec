// Expansion of "%n" and "%n!printf-format!" inserts. Specs are checked against a
// small grammar and rebuilt with our own length modifier before they reach
// snprintf, so a pattern can never make it read a value of the wrong type.
#include "foundation/messageformat.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "webservice/hostvariant.h"

namespace NText {
namespace {

// Any width or precision above this makes ReadNumber fail, which also keeps its running int far
// from overflow.
constexpr int kMaxWidth = 1024;  // a larger width or precision is taken as malformed

// The defaults stand for a bare "%1": no flags, width and precision -1 meaning absent, conversion
// 's', so the value's text form is inserted.
struct SSpec {
  std::string sFlags;
  int nWidth = -1;
  int nPrecision = -1;
  bool b64 = false;
  char cConversion = 's';
};

// Needs a digit at i and leaves i on the first non-digit; for example "1025" fails as soon as n
// passes 1024.
bool ReadNumber(const std::string& s, std::size_t& i, int& n) {
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  n = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    n = n * 10 + (s[i] - '0');
    if (n > kMaxWidth) return false;
  }
  return true;
}

// Parses "flags width .precision length conversion" from sBody.
bool ParseSpec(const std::string& sBody, SSpec& conv) {
  std::size_t i = 0;
  while (i < sBody.size() && std::strchr("-+ #0", sBody[i]) && sBody[i] != '\0') conv.sFlags += sBody[i++];
  // A width must start with 1-9 because a leading '0' was already taken as a flag; "08X" gives
  // flags "0" and width 8.
  if (i < sBody.size() && sBody[i] >= '1' && sBody[i] <= '9' && !ReadNumber(sBody, i, conv.nWidth))
    return false;
  if (i < sBody.size() && sBody[i] == '.') {
    ++i;
    // A '.' without digits means precision 0, as in printf, so ".f" is kept as "%.0f".
    conv.nPrecision = 0;
    if (i < sBody.size() && sBody[i] >= '0' && sBody[i] <= '9' && !ReadNumber(sBody, i, conv.nPrecision))
      return false;
  }
  const std::string_view sRest = std::string_view(sBody).substr(i);
  // The first match wins, so each longer modifier must come before its shorter prefix ("ll" before
  // "l", "hh" before "h").
  static constexpr std::string_view kLengths[] = {"I64", "ll", "I32", "hh", "h", "l", "L", "z", "j", "w"};
  std::size_t nLength = 0;
  for (std::string_view sLen : kLengths) {
    if (sRest.substr(0, sLen.size()) == sLen) {
      nLength = sLen.size();
      // Only these four set 64-bit; the other modifiers are accepted and then dropped, because
      // Picture writes its own length.
      conv.b64 = sLen == "I64" || sLen == "ll" || sLen == "z" || sLen == "j";
      break;
    }
  }
  // Exactly one conversion character may follow the modifier; for "I64u" nLength is 3 and sRest
  // must be 4 long.
  if (sRest.size() != nLength + 1) return false;
  conv.cConversion = sRest[nLength];
  return std::strchr("diuxXocsSfFeEgG", conv.cConversion) != nullptr && conv.cConversion != '\0';
}

// Rebuilds the spec from its parsed parts plus the caller's length, so no text from the pattern
// reaches snprintf; flags "0", width 8, 'X' and "" give "%08X".
std::string Picture(const SSpec& conv, const char* pszLength) {
  std::string s = "%" + conv.sFlags;
  if (conv.nWidth >= 0) s += std::to_string(conv.nWidth);
  if (conv.nPrecision >= 0) s += "." + std::to_string(conv.nPrecision);
  s += pszLength;
  s += conv.cConversion == 'S' ? 's' : conv.cConversion;
  return s;
}

template <typename T>
std::string Snprintf(const std::string& sPicture, T value) {
  // Created once; switching this thread to the C locale keeps '.' as the decimal point, and if
  // creation failed the current locale is used.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(0);
  std::string s;
  // The first call only measures; n excludes the terminator, and a zero or negative n leaves the
  // result empty.
  const int n = std::snprintf(nullptr, 0, sPicture.c_str(), value);
  if (n > 0) {
    // One extra byte for the terminator snprintf writes, trimmed off again below.
    s.resize(static_cast<std::size_t>(n) + 1);
    std::snprintf(s.data(), s.size(), sPicture.c_str(), value);
    s.resize(static_cast<std::size_t>(n));
  }
  if (previous) uselocale(previous);
  return s;
}

std::string TextOf(const CHostVariant* v) {
  if (!v) return {};
  if (v->bIsError()) return v->sErrorMessage();
  return v->sText();
}

// The value as a 64-bit integer: integer forms directly, floating point
// truncated, texts parsed (an optional minus sign, then "0x", "0z" or decimal).
std::uint64_t IntegerOf(const CHostVariant* v) {
  if (!v) return 0;
  // Truncated toward zero through int64, so -2.7 becomes -2 and reads as 2^64-2 unsigned.
  if (v->nTag() == HV_DOUBLE || v->nTag() == HV_FLOAT)
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v->dGetDouble()));
  CHostVariant copy = *v;
  std::uint64_t n = 0;
  if (copy.bGetUInt64(n)) return n;
  const char* psz = v->pszText();
  // Negation wraps modulo 2^64, so "-5" yields 2^64-5, which a signed cast reads back as -5;
  // unparsable text gives 0.
  if (psz && psz[0] == '-' && CHostVariant::bParseUInt64(psz + 1, n)) return 0 - n;
  return 0;
}

double DoubleOf(const CHostVariant* v) {
  if (!v) return 0;
  switch (v->nTag()) {
    case HV_DOUBLE:
    case HV_FLOAT:
      return v->dGetDouble();
    case HV_INT32:
    case HV_INT64:
      // Signed tags go back through int64 so a negative value keeps its sign; unsigned and bool
      // are taken as unsigned.
      return static_cast<double>(static_cast<std::int64_t>(IntegerOf(v)));
    case HV_UINT32:
    case HV_UINT64:
    case HV_BOOL:
      return static_cast<double>(IntegerOf(v));
    default:
      break;
  }
  // Text is parsed in the C locale so "1.5" is read the same whatever the process locale; text
  // that does not parse gives 0.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const std::string s = TextOf(v);
  return cLocale ? strtod_l(s.c_str(), nullptr, cLocale) : std::strtod(s.c_str(), nullptr);
}

// Each case passes exactly the type its picture asks for: "ll" with a 64-bit argument, no modifier
// with int, unsigned or double.
std::string FormatValue(const SSpec& conv, const CHostVariant* v) {
  switch (conv.cConversion) {
    case 's':
    case 'S':
      return Snprintf(Picture(conv, ""), TextOf(v).c_str());
    case 'c':
      // Only the low byte is used, passed as int as a variadic char would be.
      return Snprintf(Picture(conv, ""), static_cast<int>(static_cast<unsigned char>(IntegerOf(v))));
    case 'd':
    case 'i':
      if (conv.b64) return Snprintf(Picture(conv, "ll"), static_cast<long long>(IntegerOf(v)));
      // Without a 64-bit modifier the value is cut to 32 bits, so 0x1FFFFFFFF prints as -1.
      return Snprintf(Picture(conv, ""), static_cast<int>(static_cast<std::int32_t>(IntegerOf(v))));
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (conv.b64) return Snprintf(Picture(conv, "ll"), static_cast<unsigned long long>(IntegerOf(v)));
      // Likewise unsigned, so 0x100000005 prints as 5 under "%1!u!".
      return Snprintf(Picture(conv, ""), static_cast<unsigned>(static_cast<std::uint32_t>(IntegerOf(v))));
    default:
      // The remaining conversions (f, F, e, E, g, G) all take a double.
      return Snprintf(Picture(conv, ""), DoubleOf(v));
  }
}

// Expands the insert at s[i] == '%'; returns false (and leaves sOut alone) when
// it is not a well-formed insert of a known slot.
bool ExpandInsert(const std::string& s, std::size_t& i, const CHostVariant* const aValues[2],
                  std::string& sOut) {
  std::size_t j = i + 1;
  if (j < s.size() && s[j] == '%') {
    sOut += '%';
    i = j + 1;
    return true;
  }
  int nSlot = 0;
  int nDigits = 0;
  // At most two digits are read and the slot must be 1 or 2, so "%0", "%3" and "%12" are rejected
  // and copied literally.
  for (; j < s.size() && nDigits < 2 && s[j] >= '0' && s[j] <= '9'; ++j, ++nDigits)
    nSlot = nSlot * 10 + (s[j] - '0');
  if (nDigits == 0 || nSlot < 1 || nSlot > 2) return false;
  SSpec conv;
  if (j < s.size() && s[j] == '!') {
    const std::size_t nClose = s.find('!', j + 1);
    // A missing closing '!' or a rejected spec fails the whole insert, leaving i and sOut
    // unchanged.
    if (nClose == std::string::npos || !ParseSpec(s.substr(j + 1, nClose - j - 1), conv)) return false;
    j = nClose + 1;
  }
  sOut += FormatValue(conv, aValues[nSlot - 1]);
  i = j;
  return true;
}

}  // namespace

std::string FormatMessageInserts(const std::string& sPattern, const CHostVariant* v1,
                                 const CHostVariant* v2) {
  // Slot n is read from index n-1.
  const CHostVariant* const aValues[2] = {v1, v2};
  std::string sOut;
  sOut.reserve(sPattern.size());
  std::size_t i = 0;
  while (i < sPattern.size()) {
    // A successful expansion has already moved i past the insert; otherwise the '%' is copied
    // alone and scanning resumes after it.
    if (sPattern[i] == '%' && ExpandInsert(sPattern, i, aValues, sOut)) continue;
    sOut += sPattern[i++];
  }
  return sOut;
}

std::string FormatMessageInserts(const std::string& sPattern, const char* psz1, const char* psz2) {
  // Only non-null texts are stored; a null pointer becomes a null slot, which inserts empty text
  // or 0.
  CHostVariant v1, v2;
  if (psz1) v1.SetPsz(psz1);
  if (psz2) v2.SetPsz(psz2);
  return FormatMessageInserts(sPattern, psz1 ? &v1 : nullptr, psz2 ? &v2 : nullptr);
}

std::string FormatMessageInserts(const std::string& sPattern) {
  // The cast selects the CHostVariant overload; two bare nullptr arguments would match both
  // two-value overloads equally.
  return FormatMessageInserts(sPattern, static_cast<const CHostVariant*>(nullptr), nullptr);
}

}  // namespace NText
