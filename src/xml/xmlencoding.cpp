/*
 * Turns raw file bytes into document text in the mode's encoding (UTF-8 or the host ANSI code
 * page), and turns document text back into file bytes. DecodeFileBytes first strips a byte-order
 * mark or spots a wide encoding from the first bytes. Otherwise it removes NULs and takes the
 * encoding named in an XML declaration or HTML meta tag, falling back to UTF-8 when the bytes are
 * valid UTF-8, and ConvertToMode then converts. EncodeFileBytes converts from the mode to the
 * declared encoding. bConvert takes shortcuts between UTF-8 and Windows-1252, and otherwise runs
 * iconv through UTF-32LE. Every step appends its outcome to the caller's CResultList.
 */
#include "xml/xmlencoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/codepage.h"
#include "xml/xmlchars.h"
#include "xml/xmlencodingtable.h"
#include "xml/xmltranscode.h"

namespace NXml {

namespace {

constexpr std::uint32_t kUtf16LE = 1200, kUtf16BE = 1201, kUtf32LE = 12000, kUtf32BE = 12001, kUtf7 = 65000;
// How far into a text an HTML meta charset is looked for.
constexpr std::size_t kMetaSearchLimit = 64 * 1024;

// Code page 0 means the host's ANSI code page; each entry point resolves it first, so comparisons
// such as nFrom == nTo see real numbers.
std::uint32_t nResolve(std::uint32_t nCodePage) { return nCodePage == 0 ? NText::AnsiCodePage() : nCodePage; }

// These texts hold zero bytes, and their length must be a whole number of 2- or 4-byte units.
bool bWide(std::uint32_t nCodePage) {
  return nCodePage == kUtf16LE || nCodePage == kUtf16BE || nCodePage == kUtf32LE || nCodePage == kUtf32BE;
}

// Runs iconv over the whole input. An input it cannot take (invalid or
// unmappable) writes svReplacement, skips nSkip bytes and sets bLoss.
bool bIconv(const char* pszFrom, const char* pszTo, std::string_view svIn, std::string& sOut,
            std::string_view svReplacement, std::size_t nSkip, bool& bLoss) {
  iconv_t cd = iconv_open(pszTo, pszFrom);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  sOut.clear();
  char* pIn = const_cast<char*>(svIn.data());
  std::size_t nIn = svIn.size();
  char buf[16384];
  while (nIn > 0) {
    char* pOut = buf;
    std::size_t nOut = sizeof buf;
    std::size_t r = iconv(cd, &pIn, &nIn, &pOut, &nOut);
    sOut.append(buf, static_cast<std::size_t>(pOut - buf));
    if (r != static_cast<std::size_t>(-1)) continue;
    // E2BIG only means buf filled up; what fit was appended above, and the loop resumes where
    // iconv stopped.
    if (errno == E2BIG) continue;
    bLoss = true;
    sOut += svReplacement;
    // Example: a stray byte in UTF-8 input writes the replacement, skips nSkip = 1 byte and
    // resumes; from UTF-32, nSkip = 4 drops one whole character.
    std::size_t nStep = std::min(nSkip, nIn);
    if (errno != EILSEQ) nStep = nIn;  // incomplete sequence at the end
    pIn += nStep;
    nIn -= nStep;
  }
  char* pOut = buf;
  std::size_t nOut = sizeof buf;
  iconv(cd, nullptr, nullptr, &pOut, &nOut);  // shift states back to initial
  sOut.append(buf, static_cast<std::size_t>(pOut - buf));
  iconv_close(cd);
  return true;
}

void Add(CResultList& results, EResult e, std::string sText = {}, std::uint64_t nValue = 0,
         bool bBom = false) {
  results.Add(SResult(e, std::move(sText), nValue, bBom));
}

}  // namespace

std::string sEncodingName(std::uint32_t nCodePage) {
  const SCodePageName* p = pCodePageName(nResolve(nCodePage));
  // A code page not in the table is named "cp" followed by its number.
  return p ? p->pszName : "cp" + std::to_string(nCodePage);
}

bool bConvert(std::string_view svIn, std::uint32_t nFrom, std::uint32_t nTo, std::string& sOut, bool& bLoss) {
  nFrom = nResolve(nFrom);
  nTo = nResolve(nTo);
  std::uint32_t nAnsi = NText::AnsiCodePage();
  // bLoss is only ever set here, never cleared, so the caller must start it false.
  if (nFrom == nTo) {
    sOut.assign(svIn);
    return true;
  }
  // Shortcuts that avoid iconv: UTF-8 to ANSI through the platform helpers, and ANSI to UTF-8 only
  // when ANSI is Windows-1252.
  if (nFrom == NText::kCodePageUtf8 && nTo == nAnsi) {
    if (nAnsi == NText::kCodePage1252) {
      if (!bUtf8ToCp1252(svIn, sOut)) bLoss = true;
    } else if (!NText::WideToAnsi(NText::Utf8ToWide(svIn), sOut)) {
      bLoss = true;
    }
    return true;
  }
  if (nFrom == nAnsi && nTo == NText::kCodePageUtf8 && nAnsi == NText::kCodePage1252) {
    sOut = NText::AnsiToUtf8(svIn);
    return true;
  }
  const SCodePageName* pFrom = pCodePageName(nFrom);
  const SCodePageName* pTo = pCodePageName(nTo);
  // Both pages need an iconv name from the table; otherwise false, with sOut untouched.
  if (!pFrom || !pTo) return false;
  // Through UTF-32 so that bad input and unmappable output are told apart.
  std::string sWide;
  static constexpr char kReplacement[] = {'\xFD', '\xFF', '\0', '\0'};  // U+FFFD in UTF-32LE
  if (!bIconv(pFrom->pszIconv, "UTF-32LE", svIn, sWide, std::string_view(kReplacement, 4), 1, bLoss))
    return false;
  // For UTF-16, UTF-32 and UTF-7 targets, an unmappable character is dropped with nothing in its
  // place, though bLoss is still set.
  std::string_view svQuestion = bWide(nTo) || nTo == kUtf7 ? std::string_view() : std::string_view("?");
  return bIconv("UTF-32LE", pTo->pszIconv, sWide, sOut, svQuestion, 4, bLoss);
}

void ConvertToMode(std::string& s, std::uint32_t nCodePage, bool bUtf8Mode, CResultList& results) {
  std::uint32_t nFrom = nResolve(nCodePage);
  std::uint32_t nTo = bUtf8Mode ? NText::kCodePageUtf8 : NText::AnsiCodePage();
  if (nFrom == nTo) return;
  // UTF-7 gives "+" a special meaning, so an all-ASCII UTF-7 text can still change; wide texts
  // hold zero bytes that pass as ASCII.
  if (!bWide(nFrom) && nFrom != kUtf7 && bAllAscii(s)) return;  // nothing would change
  if (nFrom == NText::kCodePageUtf8 && nTo == NText::kCodePage1252) {
    bool bExact = bUtf8ToCp1252InPlace(s);
    Add(results, EResult::ConvertedTo, sEncodingName(nTo));
    if (!bExact) Add(results, EResult::ConversionLoss);
    return;
  }
  std::string sOut;
  bool bLoss = false;
  // An unknown code page leaves the text as read and records nothing.
  if (!bConvert(s, nFrom, nTo, sOut, bLoss)) return;
  s = std::move(sOut);
  Add(results, EResult::ConvertedTo, sEncodingName(nTo));
  if (bLoss) Add(results, EResult::ConversionLoss);
}

namespace {

// For a quoted value, returns the text up to the matching quote, or empty if the quote is
// unclosed. An unquoted value stops at space, ";", ">", "/" or a quote. Example: after "charset="
// in content="text/html; charset=utf-8", the value stops at the closing quote and gives utf-8.
std::string_view svQuotedValue(std::string_view sv) {
  std::size_t n = 0;
  while (n < sv.size() && bXmlSpace(sv[n])) ++n;
  if (n < sv.size() && (sv[n] == '"' || sv[n] == '\'')) {
    char c = sv[n];
    std::size_t nClose = sv.find(c, n + 1);
    if (nClose == std::string_view::npos) return {};
    return sv.substr(n + 1, nClose - n - 1);
  }
  std::size_t nEnd = n;
  while (nEnd < sv.size() && !bXmlSpace(sv[nEnd]) && sv[nEnd] != ';' && sv[nEnd] != '>' && sv[nEnd] != '/' &&
         sv[nEnd] != '"' && sv[nEnd] != '\'')
    ++nEnd;
  return sv.substr(n, nEnd - n);
}

}  // namespace

std::string_view svXmlDeclEncoding(std::string_view sv) {
  std::size_t n = 0;
  while (n < sv.size() && bXmlSpace(sv[n])) ++n;
  sv.remove_prefix(n);
  // Only a declaration at the start counts. Cutting at "?>" keeps a later "encoding" out of reach;
  // with no "?>", the whole text stays in view.
  if (!sv.starts_with("<?xml")) return {};
  sv = sv.substr(0, sv.find("?>"));
  std::size_t nEnc = sv.find("encoding");
  if (nEnc == std::string_view::npos) return {};
  // 8 skips "encoding"; the result is a view into the caller's text.
  sv.remove_prefix(nEnc + 8);
  n = 0;
  while (n < sv.size() && bXmlSpace(sv[n])) ++n;
  if (n >= sv.size() || sv[n] != '=') return {};
  return svQuotedValue(sv.substr(n + 1));
}

namespace {

std::string sLower(std::string_view sv) {
  std::string s(sv);
  for (char& c : s) c = LowerAscii(c);
  return s;
}

std::string_view svMetaCharset(std::string_view sv) {
  // Lower-casing keeps every byte in place, so offsets found in sLow index sv directly, and the
  // returned view points into the caller's text rather than into sLow.
  sv = sv.substr(0, std::min(sv.size(), kMetaSearchLimit));
  std::string sLow = sLower(sv);
  for (std::size_t n = sLow.find("<meta"); n != std::string::npos; n = sLow.find("<meta", n + 5)) {
    std::size_t nEnd = sLow.find('>', n);
    // A "charset=" past this tag's ">" belongs to a later tag, so the loop moves on to the next
    // "<meta".
    if (nEnd == std::string::npos) return {};
    std::size_t nCharset = sLow.find("charset=", n);
    if (nCharset == std::string::npos || nCharset > nEnd) continue;
    return svQuotedValue(sv.substr(nCharset + 8, nEnd - nCharset - 8));
  }
  return {};
}

}  // namespace

std::string_view svDeclaredEncoding(std::string_view svText) {
  std::string_view sv = svXmlDeclEncoding(svText);
  return sv.empty() ? svMetaCharset(svText) : sv;
}

namespace {

struct SBom {
  std::string_view svBytes;
  std::uint32_t nCodePage;
};
// Longest first: the UTF-32LE mark begins with the UTF-16LE one.
constexpr SBom kBoms[] = {
    {std::string_view("\xFF\xFE\0\0", 4), kUtf32LE},
    {std::string_view("\0\0\xFE\xFF", 4), kUtf32BE},
    {"\xEF\xBB\xBF", NText::kCodePageUtf8},
    {"\xFF\xFE", kUtf16LE},
    {"\xFE\xFF", kUtf16BE},
};

std::size_t nRemoveNuls(std::string& s) {
  std::size_t nBefore = s.size();
  s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return nBefore - s.size();
}

}  // namespace

namespace {

// Without a byte-order mark, the first character "<" tells a wide encoding
// by where its zero bytes fall (XML 1.0, appendix F).
std::uint32_t nWideFromPattern(std::string_view s) {
  using namespace std::string_view_literals;
  if (s.size() < 4) return 0;
  std::string_view sv = s.substr(0, 4);
  if (sv == "<\0?\0"sv) return kUtf16LE;
  if (sv == "\0<\0?"sv) return kUtf16BE;
  if (sv == "<\0\0\0"sv) return kUtf32LE;
  if (sv == "\0\0\0<"sv) return kUtf32BE;
  return 0;
}

}  // namespace

void DecodeFileBytes(std::string& s, bool bUtf8Mode, CResultList& results) {
  std::size_t nFileLength = s.size();
  std::uint32_t nCodePage = 0;
  bool bBom = false;
  // The first matching mark wins, so table order matters. The mark is cut from the text, while
  // nFileLength keeps the size before the cut.
  for (const SBom& b : kBoms) {
    if (s.size() >= b.svBytes.size() && std::string_view(s).substr(0, b.svBytes.size()) == b.svBytes) {
      nCodePage = b.nCodePage;
      bBom = true;
      s.erase(0, b.svBytes.size());
      break;
    }
  }
  std::size_t nNuls = 0;
  bool bDetected = false;
  if (!bBom) nCodePage = nWideFromPattern(s);
  if (bWide(nCodePage)) {
    std::size_t nUnit = nCodePage == kUtf16LE || nCodePage == kUtf16BE ? 2 : 4;
    // A trailing partial unit is cut and recorded; for example, 7 bytes of UTF-16 keep 6.
    if (s.size() % nUnit) {
      Add(results, EResult::TruncationError, sEncodingName(nCodePage));
      s.resize(s.size() - s.size() % nUnit);
    }
  } else {
    // NULs are removed before the declaration is read, so stray zero bytes cannot hide it. With a
    // UTF-8 mark, the declaration is not consulted.
    nNuls = nRemoveNuls(s);
    if (!bBom) nCodePage = nCodePageFromName(svDeclaredEncoding(s));
    // A declaration read one byte per character cannot be right in naming
    // UTF-16 or UTF-32 (exports that write "utf-16" over UTF-8 bytes).
    if (bWide(nCodePage)) nCodePage = 0;
    // Valid UTF-8 with no known encoding is taken as UTF-8; otherwise 0 stays and ConvertToMode
    // reads it as ANSI.
    if (nCodePage == 0 && NText::IsValidUtf8(s)) {
      nCodePage = NText::kCodePageUtf8;
      bDetected = true;
    }
  }
  Add(results, EResult::Read, sEncodingName(nCodePage), nFileLength, bBom);
  if (nCodePage == kUtf16BE || nCodePage == kUtf32BE) Add(results, EResult::EndianSwap);
  if (nNuls) Add(results, EResult::NullsRemoved, {}, nNuls);
  if (bDetected) Add(results, EResult::Utf8Detection);
  ConvertToMode(s, nCodePage, bUtf8Mode, results);
}

// The document text is in the mode's encoding. Its declaration chooses the target, and an absent
// or unknown name keeps the mode's encoding.
void EncodeFileBytes(std::string_view svText, bool bUtf8Mode, std::string& sOut, CResultList& results) {
  std::uint32_t nFrom = bUtf8Mode ? NText::kCodePageUtf8 : NText::AnsiCodePage();
  std::uint32_t nTo = nCodePageFromName(svDeclaredEncoding(svText));
  if (nTo == 0) nTo = nFrom;
  // Only UTF-16 and UTF-32 targets get a byte-order mark, taken from the reader's table by code
  // page.
  bool bBom = bWide(nTo);
  bool bLoss = false;
  sOut.clear();
  if (nTo != nFrom) {
    Add(results, EResult::ConvertedFrom, sEncodingName(nFrom));
    // With an unknown code page, the text is written unconverted, though ConvertedFrom is already
    // recorded.
    if (!bConvert(svText, nFrom, nTo, sOut, bLoss)) sOut.assign(svText);
  } else {
    sOut.assign(svText);
  }
  if (bBom) {
    for (const SBom& b : kBoms) {
      if (b.nCodePage == nTo) {
        sOut.insert(0, b.svBytes);
        break;
      }
    }
  }
  Add(results, EResult::Write, sEncodingName(nTo), sOut.size(), bBom);
  if (bLoss) Add(results, EResult::ConversionLoss);
}

}  // namespace NXml
