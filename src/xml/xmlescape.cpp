/*
 * Escapes text for element content or attribute values, and decodes character and entity
 * references back into UTF-8 or ANSI bytes. AppendDecoded finds each "&", looks for ";" within a
 * short window, and has bDecodeReference resolve the name. Numeric forms go to bParseNumber and
 * names go to nEntityCode, and AppendCharacter writes the resulting code point. Anything not
 * understood is copied as written.
 */
#include "xml/xmlescape.h"

#include <algorithm>
#include <cstring>

#include "foundation/codepage.h"
#include "foundation/codepage_internal.h"
#include "xml/xmlentitytable.h"

namespace NXml {

namespace {

// The longest HTML 4 entity name is 8 characters; "&#x10FFFF;" is the longest
// numeric form worth reading.
constexpr std::size_t kMaxReference = 12;

const char* pszEscape(char c, bool bAttribute) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return bAttribute ? "&quot;" : nullptr;
    case '\'':
      return bAttribute ? "&apos;" : nullptr;
    default:
      return nullptr;
  }
}

// Accepts decimal digits, or "x"/"X" followed by hex digits. Checking the limit after each digit
// keeps n small enough that the next n * 16 + 15 cannot overflow. Zero, surrogates and values
// above 0x10FFFF are refused; for example, "x41" gives 65.
bool bParseNumber(std::string_view sv, std::uint32_t& nCode) {
  unsigned nBase = 10;
  if (!sv.empty() && (sv[0] == 'x' || sv[0] == 'X')) {
    nBase = 16;
    sv.remove_prefix(1);
  }
  if (sv.empty()) return false;
  std::uint32_t n = 0;
  for (char c : sv) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (nBase == 16 && c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (nBase == 16 && c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    n = n * nBase + d;
    if (n > 0x10FFFF) return false;
  }
  if (n == 0 || (n >= 0xD800 && n <= 0xDFFF)) return false;
  nCode = n;
  return true;
}

// Decodes the reference whose name (between "&" and ";") is svRef.
bool bDecodeReference(std::string_view svRef, std::uint32_t& nCode) {
  if (svRef.empty()) return false;
  if (svRef[0] == '#') return bParseNumber(svRef.substr(1), nCode);
  nCode = nEntityCode(svRef);
  return nCode != 0;
}

}  // namespace

bool bNeedsEscape(std::string_view sv, bool bAttribute) {
  for (char c : sv) {
    if (pszEscape(c, bAttribute)) return true;
  }
  return false;
}

// Copies each run between escapable characters in one append; for example, a<b becomes a&lt;b.
void AppendEscaped(std::string& s, std::string_view sv, bool bAttribute) {
  std::size_t nRun = 0;
  for (std::size_t i = 0; i < sv.size(); ++i) {
    const char* psz = pszEscape(sv[i], bAttribute);
    if (!psz) continue;
    s.append(sv.data() + nRun, i - nRun);
    s += psz;
    nRun = i + 1;
  }
  s.append(sv.data() + nRun, sv.size() - nRun);
}

std::uint32_t nEntityCode(std::string_view svName) {
  // The five of XML first: they are nearly all a document holds.
  switch (svName.size()) {
    case 2:
      if (svName == "lt") return '<';
      if (svName == "gt") return '>';
      break;
    case 3:
      if (svName == "amp") return '&';
      break;
    case 4:
      if (svName == "quot") return '"';
      if (svName == "apos") return '\'';
      break;
    default:
      break;
  }
  // Binary search, so g_aEntities must be sorted by name in byte order. Names match
  // case-sensitively, and 0 means unknown.
  const SEntity* pBegin = g_aEntities;
  const SEntity* pEnd = g_aEntities + g_nEntities;
  const SEntity* p = std::lower_bound(pBegin, pEnd, svName, [](const SEntity& e, std::string_view sv) {
    return std::string_view(e.pszName, e.nLength) < sv;
  });
  if (p != pEnd && std::string_view(p->pszName, p->nLength) == svName) return p->nCode;
  return 0;
}

void AppendCharacter(std::string& s, std::uint32_t n, bool bUtf8) {
  if (n < 0x80) {
    s += static_cast<char>(n);
  } else if (!bUtf8) {
    unsigned char c;
    // Windows-1252, the usual ANSI code page, without a converter per character.
    if (n < 0x10000 && NText::AnsiCodePage() == NText::kCodePage1252) {
      s += NText::NCodePageDetail::WideToCp1252(static_cast<char16_t>(n), c) ? static_cast<char>(c) : '?';
      return;
    }
    // Characters above U+FFFF become a surrogate pair; for example, 0x1F600 gives D83D DE00.
    std::u16string w;
    if (n >= 0x10000) {
      w += static_cast<char16_t>(0xD800 + ((n - 0x10000) >> 10));
      w += static_cast<char16_t>(0xDC00 + ((n - 0x10000) & 0x3FF));
    } else {
      w += static_cast<char16_t>(n);
    }
    s += NText::WideToAnsi(w);
  } else if (n < 0x800) {
    // Example: 0xE9 gives the bytes C3 A9.
    s += static_cast<char>(0xC0 | (n >> 6));
    s += static_cast<char>(0x80 | (n & 0x3F));
  } else if (n < 0x10000) {
    s += static_cast<char>(0xE0 | (n >> 12));
    s += static_cast<char>(0x80 | ((n >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (n & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (n >> 18));
    s += static_cast<char>(0x80 | ((n >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((n >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (n & 0x3F));
  }
}

void AppendDecoded(std::string& s, std::string_view sv, bool bUtf8) {
  const char* p = sv.data();
  const char* pEnd = p + sv.size();
  while (p < pEnd) {
    const char* pAmp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(pEnd - p)));
    if (!pAmp) break;
    s.append(p, static_cast<std::size_t>(pAmp - p));
    // The ";" is looked for only within kMaxReference bytes after "&", so a lone "&" never scans
    // the rest of the text.
    std::size_t nLook = std::min<std::size_t>(kMaxReference, static_cast<std::size_t>(pEnd - pAmp - 1));
    const char* pSemi = static_cast<const char*>(std::memchr(pAmp + 1, ';', nLook));
    std::uint32_t nCode = 0;
    if (pSemi &&
        bDecodeReference(std::string_view(pAmp + 1, static_cast<std::size_t>(pSemi - pAmp - 1)), nCode)) {
      AppendCharacter(s, nCode, bUtf8);
      p = pSemi + 1;
    } else {
      // Only the "&" is consumed, and scanning resumes right after it. Decoding is a single pass,
      // so "&amp;lt;" gives "&lt;" and not "<".
      s += '&';
      p = pAmp + 1;
    }
  }
  s.append(p, static_cast<std::size_t>(pEnd - p));
}

}  // namespace NXml
