// Built-in conversions: Windows-1252 by table, UTF-8 and UTF-16 by our own
// codec. Other code pages go through codepage_iconv.cpp.
#include "foundation/codepage.h"

#include <array>
#include <atomic>
#include <cstring>

#include "foundation/codepage_internal.h"
#include "foundation/utf8decode.h"

namespace NText {
namespace {

using namespace NCodePageDetail;

constexpr char16_t kReplacement = 0xFFFD;

// 0x80 to 0x9F of Windows-1252; the rest of the page is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::atomic<std::uint32_t> g_nAnsiCodePage{kCodePage1252};

// The UTF-8 form of each Windows-1252 byte, so that the common code page
// converts in one pass without a UTF-16 step.
struct SUtf8Form {
  std::uint8_t nLength;
  std::array<char, 3> ab;
};

constexpr std::array<SUtf8Form, 256> MakeCp1252Utf8() {
  std::array<SUtf8Form, 256> a{};
  for (unsigned c = 0; c < 256; ++c) {
    std::uint32_t cp = c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c;
    if (cp < 0x80)
      a[c] = {1, {static_cast<char>(cp), 0, 0}};
    else if (cp < 0x800)
      a[c] = {2, {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F)), 0}};
    else
      a[c] = {3,
              {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
               static_cast<char>(0x80 | (cp & 0x3F))}};
  }
  return a;
}

constexpr std::array<SUtf8Form, 256> kCp1252Utf8 = MakeCp1252Utf8();

constexpr std::uint64_t nEveryByte(std::uint8_t n) { return 0x0101010101010101ull * n; }

// True when all eight bytes are printable ASCII (0x20 to 0x7F): they pass
// through unchanged, so a whole word is copied at once.
inline bool bPlainWord(std::uint64_t w) {
  std::uint64_t nBelow = (w - nEveryByte(0x20)) & ~w;  // high bit set in a byte below 0x20
  return ((w | nBelow) & nEveryByte(0x80)) == 0;
}

// Windows-1252 to UTF-8; bytes whose length is 0 in aLength are left out.
// A first pass sizes the output exactly; words of printable ASCII skip the
// table in both passes when no printable character is dropped.
std::string Cp1252ToUtf8(std::string_view s, const std::array<std::uint8_t, 256>& aLength, bool bWords) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t nOut = 0, i = 0;
  for (; bWords && i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (bPlainWord(w)) {
      nOut += 8;
    } else {
      for (std::size_t k = 0; k < 8; ++k) nOut += aLength[p[i + k]];
    }
  }
  for (std::size_t k = i; k < n; ++k) nOut += aLength[p[k]];

  std::string sOut(nOut, '\0');
  char* pOut = sOut.data();
  auto put = [&](unsigned char c) {
    switch (aLength[c]) {
      case 0:
        break;
      case 1:
        *pOut++ = static_cast<char>(c);
        break;
      default:
        std::memcpy(pOut, kCp1252Utf8[c].ab.data(), aLength[c]);
        pOut += aLength[c];
    }
  };
  for (i = 0; bWords && i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (bPlainWord(w)) {
      std::memcpy(pOut, &w, 8);
      pOut += 8;
    } else {
      for (std::size_t k = 0; k < 8; ++k) put(p[i + k]);
    }
  }
  for (; i < n; ++i) put(p[i]);
  return sOut;
}

void AppendUtf8(std::string& s, std::uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& w, std::uint32_t cp) {
  if (cp < 0x10000) {
    w += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    w += static_cast<char16_t>(0xD800 | (cp >> 10));
    w += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
  }
}

// Decodes one character at s[i]; advances i past it, or past the longest
// invalid prefix (one U+FFFD per maximal invalid subpart). False when invalid.
bool DecodeUtf8(std::string_view s, std::size_t& i, std::uint32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    cp = c;
    ++i;
    return true;
  }
  return bDecodeUtf8Sequence(reinterpret_cast<const unsigned char*>(s.data()), s.size(), i, cp);
}

}  // namespace

namespace NCodePageDetail {

char16_t Cp1252ToWide(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
  return c;
}

bool WideToCp1252(char16_t w, unsigned char& c) {
  if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) {
    c = static_cast<unsigned char>(w);
    return true;
  }
  for (std::size_t k = 0; k < kCp1252High.size(); ++k) {
    if (kCp1252High[k] == w) {
      c = static_cast<unsigned char>(0x80 + k);
      return true;
    }
  }
  return false;
}

}  // namespace NCodePageDetail

void SetAnsiCodePage(std::uint32_t nCodePage) { g_nAnsiCodePage = nCodePage ? nCodePage : kCodePage1252; }
std::uint32_t AnsiCodePage() { return g_nAnsiCodePage; }

std::u16string Utf8ToWide(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::uint32_t cp = 0;
    if (DecodeUtf8(s, i, cp)) {
      AppendUtf16(w, cp);
    } else {
      w += kReplacement;
    }
  }
  return w;
}

std::string WideToUtf8(std::u16string_view w) {
  std::string s;
  s.reserve(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    std::uint32_t cp = w[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;  // a lone surrogate has no UTF-8 form
    }
    AppendUtf8(s, cp);
  }
  return s;
}

bool IsValidUtf8(std::string_view s) {
  std::size_t i = 0;
  std::uint32_t cp = 0;
  while (i < s.size()) {
    if (!DecodeUtf8(s, i, cp)) return false;
  }
  return true;
}

std::u16string AnsiToWide(std::string_view s) {
  std::u16string w;
  if (!CodePageToWide(s, AnsiCodePage(), w)) w.clear();
  return w;
}

bool WideToAnsi(std::u16string_view w, std::string& sOut) {
  bool bLossy = false;
  if (!WideToCodePage(w, AnsiCodePage(), sOut, &bLossy)) {
    sOut.clear();
    return false;
  }
  return !bLossy;
}

std::string WideToAnsi(std::u16string_view w) {
  std::string s;
  WideToAnsi(w, s);
  return s;
}

std::string AnsiToUtf8(std::string_view s) { return AnsiToUtf8Dropping(s, {}); }

std::string AnsiToUtf8Dropping(std::string_view s, std::string_view sAsciiDropped) {
  auto bDropped = [&](char c) {
    return static_cast<unsigned char>(c) < 0x80 && sAsciiDropped.find(c) != std::string_view::npos;
  };
  std::uint32_t nCodePage = AnsiCodePage();
  if (nCodePage == kCodePage1252) {
    std::array<std::uint8_t, 256> aLength;
    for (std::size_t c = 0; c < aLength.size(); ++c) aLength[c] = kCp1252Utf8[c].nLength;
    bool bWords = true;
    for (char c : sAsciiDropped) {
      if (!bDropped(c)) continue;
      aLength[static_cast<unsigned char>(c)] = 0;
      if (static_cast<unsigned char>(c) >= 0x20) bWords = false;
    }
    return Cp1252ToUtf8(s, aLength, bWords);
  }
  // Elsewhere an ASCII byte of the UTF-8 result is always a character of its
  // own, so dropping after the conversion drops exactly those characters.
  std::string sOut = nCodePage == kCodePageUtf8 ? std::string(s) : WideToUtf8(AnsiToWide(s));
  if (!sAsciiDropped.empty()) std::erase_if(sOut, bDropped);
  return sOut;
}

std::string Utf8ToAnsi(std::string_view s) { return WideToAnsi(Utf8ToWide(s)); }

bool CodePageToWide(std::string_view s, std::uint32_t nCodePage, std::u16string& wOut) {
  wOut.clear();
  switch (nCodePage) {
    case kCodePage1252:
      wOut.reserve(s.size());
      for (char c : s) wOut += Cp1252ToWide(static_cast<unsigned char>(c));
      return true;
    case kCodePageUtf8:
      wOut = Utf8ToWide(s);
      return true;
    case kCodePageUtf16LE:
      wOut.reserve(s.size() / 2);
      for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        wOut += static_cast<char16_t>(static_cast<unsigned char>(s[i]) |
                                      (static_cast<unsigned char>(s[i + 1]) << 8));
      }
      if (s.size() % 2) wOut += kReplacement;
      return true;
    default:
      return IconvToWide(s, nCodePage, wOut);
  }
}

bool WideToCodePage(std::u16string_view w, std::uint32_t nCodePage, std::string& sOut, bool* pbLossy) {
  sOut.clear();
  if (pbLossy) *pbLossy = false;
  switch (nCodePage) {
    case kCodePage1252:
      sOut.reserve(w.size());
      for (std::size_t i = 0; i < w.size(); ++i) {
        unsigned char c = '?';
        if (!WideToCp1252(w[i], c)) {
          c = '?';
          if (pbLossy) *pbLossy = true;
          // A surrogate pair is one character and takes one "?".
          if (w[i] >= 0xD800 && w[i] <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
              w[i + 1] <= 0xDFFF)
            ++i;
        }
        sOut += static_cast<char>(c);
      }
      return true;
    case kCodePageUtf8:
      sOut = WideToUtf8(w);
      return true;
    case kCodePageUtf16LE:
      sOut.reserve(w.size() * 2);
      for (char16_t u : w) {
        sOut += static_cast<char>(u & 0xFF);
        sOut += static_cast<char>(u >> 8);
      }
      return true;
    default:
      return IconvFromWide(w, nCodePage, sOut, pbLossy);
  }
}

bool Recode(std::string_view s, std::uint32_t nFrom, std::uint32_t nTo, std::string& sOut) {
  std::u16string w;
  if (!CodePageToWide(s, nFrom, w) || !WideToCodePage(w, nTo, sOut, nullptr)) {
    sOut.clear();
    return false;
  }
  return true;
}

bool RecodeInPlace(std::string& s, std::uint32_t nFrom, std::uint32_t nTo) {
  std::string sOut;
  if (!Recode(s, nFrom, nTo, sOut)) {
    s.clear();
    return false;
  }
  s.swap(sOut);
  return true;
}

}  // namespace NText
