// HTML and JSON escaping of byte strings.
#include <cstdio>

#include "foundation/textutil.h"

namespace NText {
namespace {

struct SEntity {
  unsigned char c;
  const char* pszName;
};

// Named entities for the Windows-1252 bytes that have one here; every other
// byte of 128 or more takes the numeric form.
constexpr SEntity kEntities[] = {
    {0xA0, "nbsp"},   {0xE1, "aacute"}, {0xE2, "acirc"},  {0xE6, "aelig"},  {0xE0, "agrave"},
    {0xE5, "aring"},  {0xE3, "atilde"}, {0xE4, "auml"},   {0xE7, "ccedil"}, {0xE9, "eacute"},
    {0xEA, "ecirc"},  {0xE8, "egrave"}, {0xEB, "euml"},   {0xEE, "icirc"},  {0xA1, "iexcl"},
    {0xEC, "igrave"}, {0xEF, "iuml"},   {0xF1, "ntilde"}, {0xF3, "oacute"}, {0xF4, "ocirc"},
    {0xF2, "ograve"}, {0xF8, "oslash"}, {0xF5, "otilde"}, {0xF6, "ouml"},   {0xDF, "szlig"},
    {0xFA, "uacute"}, {0xFB, "ucirc"},  {0xF9, "ugrave"}, {0xFC, "uuml"},   {0xFD, "yacute"},
    {0xFF, "yuml"},   {0xA9, "copy"},   {0xB0, "deg"},    {0x80, "euro"},   {0xB5, "micro"},
    {0xA3, "pound"},
};

// Linear search, so the table order does not matter. A null result sends HtmlEscape to the numeric
// form.
const char* EntityName(unsigned char c) {
  for (const auto& e : kEntities) {
    if (e.c == c) return e.pszName;
  }
  return nullptr;
}

}  // namespace

// Only the four markup characters are replaced among ASCII bytes; control bytes and the apostrophe
// pass through as they are. Bytes of 128 or more become a named entity or the decimal byte value:
// 0xE9 gives "&eacute;" and 0x81 gives "&#129;".
std::string HtmlEscape(std::string_view s) {
  std::string sOut;
  sOut.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        sOut += "&quot;";
        continue;
      case '&':
        sOut += "&amp;";
        continue;
      case '<':
        sOut += "&lt;";
        continue;
      case '>':
        sOut += "&gt;";
        continue;
      default:
        break;
    }
    if (c < 128) {
      sOut += ch;
    } else if (const char* pszName = EntityName(c)) {
      sOut += '&';
      sOut += pszName;
      sOut += ';';
    } else {
      // The longest output, "&#255;", is 6 characters plus the NUL, which fits in 8.
      char buf[8];
      std::snprintf(buf, sizeof buf, "&#%d;", c);
      sOut += buf;
    }
  }
  return sOut;
}

// This escapes backslash, double quote, slash, newline, carriage return and tab. Other control
// bytes and bytes of 128 or more are copied unchanged. The result is built apart and swapped in,
// and the reserve allows for one escape per eight bytes.
void JsonEscapeInPlace(std::string& s) {
  std::string sOut;
  sOut.reserve(s.size() + s.size() / 8);
  for (char c : s) {
    switch (c) {
      case '\\':
      case '"':
      case '/':
        sOut += '\\';
        sOut += c;
        break;
      case '\n':
        sOut += "\\n";
        break;
      case '\r':
        sOut += "\\r";
        break;
      case '\t':
        sOut += "\\t";
        break;
      default:
        sOut += c;
        break;
    }
  }
  s.swap(sOut);
}

}  // namespace NText
