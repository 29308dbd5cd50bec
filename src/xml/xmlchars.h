// Byte classes and small scanners shared by the document's source files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// One attribute of a start tag, as offsets into the text.
struct SAttributeSpan {
  std::size_t nName, nNameEnd;    // name
  std::size_t nValue, nValueEnd;  // value without quotes (empty when none)
  std::size_t nEnd;               // after the closing quote
};

// Reads the attribute at or after nPos in the start tag ending at nTagEnd
// (the offset after ">"). False when no further attribute.
inline bool bScanAttribute(std::string_view svText, std::size_t nPos, std::size_t nTagEnd,
                           SAttributeSpan& a) {
  std::size_t nLast = nTagEnd - 1;  // the ">"
  while (nPos < nLast && bXmlSpace(svText[nPos])) ++nPos;
  if (nPos >= nLast || svText[nPos] == '/' || svText[nPos] == '>') return false;
  a.nName = nPos;
  while (nPos < nLast && !bXmlSpace(svText[nPos]) && svText[nPos] != '=' && svText[nPos] != '>' &&
         !(svText[nPos] == '/' && nPos + 1 == nLast))
    ++nPos;
  a.nNameEnd = nPos;
  while (nPos < nLast && bXmlSpace(svText[nPos])) ++nPos;
  if (nPos < nLast && svText[nPos] == '=') {
    ++nPos;
    while (nPos < nLast && bXmlSpace(svText[nPos])) ++nPos;
    char c = nPos < nLast ? svText[nPos] : 0;
    if (c == '"' || c == '\'') {
      std::size_t nClose = svText.find(c, nPos + 1);
      if (nClose == std::string_view::npos || nClose >= nLast) nClose = nLast;
      a.nValue = nPos + 1;
      a.nValueEnd = nClose;
      a.nEnd = nClose < nLast ? nClose + 1 : nLast;
      return true;
    }
    a.nValue = nPos;
    while (nPos < nLast && !bXmlSpace(svText[nPos]) && svText[nPos] != '>') ++nPos;
    a.nValueEnd = nPos;
    a.nEnd = nPos;
    return true;
  }
  a.nValue = a.nValueEnd = a.nNameEnd;
  a.nEnd = a.nNameEnd;
  if (a.nEnd == a.nName) a.nEnd = a.nName + 1;  // a stray byte: step over it
  return true;
}

}  // namespace NXml
