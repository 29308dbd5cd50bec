// Code pages without a built-in table, through glibc iconv. Windows code page
// numbers are mapped to iconv names here and nowhere else.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "foundation/codepage.h"
#include "foundation/codepage_internal.h"

namespace NText {
namespace {

struct SCodePageName {
  std::uint32_t nCodePage;
  const char* pszName;
};

constexpr std::array<SCodePageName, 38> kIconvNames = {{
    {437, "CP437"},         {850, "CP850"},         {852, "CP852"},         {866, "CP866"},
    {874, "CP874"},         {932, "CP932"},         {936, "GBK"},           {949, "CP949"},
    {950, "BIG5"},          {1200, "UTF-16LE"},     {1201, "UTF-16BE"},     {1250, "WINDOWS-1250"},
    {1251, "WINDOWS-1251"}, {1252, "WINDOWS-1252"}, {1253, "WINDOWS-1253"}, {1254, "WINDOWS-1254"},
    {1255, "WINDOWS-1255"}, {1256, "WINDOWS-1256"}, {1257, "WINDOWS-1257"}, {1258, "WINDOWS-1258"},
    {12000, "UTF-32LE"},    {12001, "UTF-32BE"},    {20127, "ASCII"},       {20866, "KOI8-R"},
    {21866, "KOI8-U"},      {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28597, "ISO-8859-7"},  {28599, "ISO-8859-9"},
    {28605, "ISO-8859-15"}, {50220, "ISO-2022-JP"}, {51932, "EUC-JP"},      {54936, "GB18030"},
    {65000, "UTF-7"},       {65001, "UTF-8"},
}};

// An iconv descriptor closed at scope exit.
class CIconv {
 public:
  CIconv(const char* pszTo, const char* pszFrom) : m_cd(iconv_open(pszTo, pszFrom)) {}
  ~CIconv() {
    if (bOk()) iconv_close(m_cd);
  }
  CIconv(const CIconv&) = delete;
  CIconv& operator=(const CIconv&) = delete;
  bool bOk() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd() const { return m_cd; }

 private:
  iconv_t m_cd;
};

// Runs iconv over the whole input. On a byte sequence it cannot take, calls
// onBad(in, left) which appends a replacement and returns how many input bytes
// to skip. Output is appended to sOut.
template <typename FBad>
void Convert(CIconv& conv, const char* pIn, std::size_t nIn, std::string& sOut, FBad onBad) {
  std::array<char, 4096> buf;
  char* in = const_cast<char*>(pIn);
  while (nIn > 0) {
    char* out = buf.data();
    std::size_t nOut = buf.size();
    std::size_t r = iconv(conv.cd(), &in, &nIn, &out, &nOut);
    int err = errno;
    sOut.append(buf.data(), static_cast<std::size_t>(out - buf.data()));
    if (r != static_cast<std::size_t>(-1)) break;
    if (err == E2BIG) continue;
    // EILSEQ or EINVAL (truncated input): replace and skip.
    std::size_t nSkip = onBad(sOut, nIn);
    in += nSkip;
    nIn -= nSkip;
    iconv(conv.cd(), nullptr, nullptr, nullptr, nullptr);
  }
  char* out = buf.data();
  std::size_t nOut = buf.size();
  iconv(conv.cd(), nullptr, nullptr, &out, &nOut);  // flush shift states
  sOut.append(buf.data(), static_cast<std::size_t>(out - buf.data()));
}

}  // namespace

const char* IconvName(std::uint32_t nCodePage) {
  for (const auto& e : kIconvNames) {
    if (e.nCodePage == nCodePage) return e.pszName;
  }
  return nullptr;
}

namespace NCodePageDetail {

bool IconvToWide(std::string_view s, std::uint32_t nCodePage, std::u16string& wOut) {
  wOut.clear();
  const char* pszName = IconvName(nCodePage);
  if (!pszName) return false;
  CIconv conv("UTF-16LE", pszName);
  if (!conv.bOk()) return false;
  std::string sBytes;
  Convert(conv, s.data(), s.size(), sBytes, [](std::string& out, std::size_t) {
    out += "\xFD\xFF";  // U+FFFD, little-endian
    return std::size_t{1};
  });
  wOut.reserve(sBytes.size() / 2);
  for (std::size_t i = 0; i + 1 < sBytes.size(); i += 2) {
    wOut += static_cast<char16_t>(static_cast<unsigned char>(sBytes[i]) |
                                  (static_cast<unsigned char>(sBytes[i + 1]) << 8));
  }
  return true;
}

bool IconvFromWide(std::u16string_view w, std::uint32_t nCodePage, std::string& sOut, bool* pbLossy) {
  sOut.clear();
  const char* pszName = IconvName(nCodePage);
  if (!pszName) return false;
  CIconv conv(pszName, "UTF-16LE");
  if (!conv.bOk()) return false;
  std::string sIn;
  sIn.reserve(w.size() * 2);
  for (char16_t u : w) {
    sIn += static_cast<char>(u & 0xFF);
    sIn += static_cast<char>(u >> 8);
  }
  Convert(conv, sIn.data(), sIn.size(), sOut, [&](std::string& out, std::size_t nLeft) {
    if (pbLossy) *pbLossy = true;
    out += '?';
    // Skip the whole character: a surrogate pair is four bytes.
    if (nLeft < 4) return std::min<std::size_t>(2, nLeft);
    auto hi = static_cast<unsigned char>(sIn[sIn.size() - nLeft + 1]);
    return (hi >= 0xD8 && hi <= 0xDB) ? std::size_t{4} : std::size_t{2};
  });
  return true;
}

}  // namespace NCodePageDetail
}  // namespace NText
