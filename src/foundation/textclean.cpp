// Cleaning of byte strings: file names, line breaks, white space, replacements.
#include <cstring>

#include "foundation/texttables.h"
#include "foundation/textutil.h"

namespace NText {
namespace {

// Space plus the range tab through carriage return (9-13).
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

void SanitiseFileName(std::string& s) {
  constexpr std::string_view kForbidden = ":\\/*?\"<>|";
  std::string sOut;
  sOut.reserve(s.size());
  for (char ch : s) {
    // Each byte is first mapped through the accent table, so accented letters keep their base
    // letter; control bytes and the listed characters are then dropped.
    auto c = NTables::kAccent[static_cast<unsigned char>(ch)];
    if (c < 32 || kForbidden.find(static_cast<char>(c)) != std::string_view::npos) continue;
    sOut += static_cast<char>(c);
  }
  while (!sOut.empty() && (sOut.back() == ' ' || sOut.back() == '.')) sOut.pop_back();
  s.swap(sOut);
}

void RemoveLineBreaks(std::string& s) {
  std::erase_if(s, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
}

void TrimSpaces(std::string& s) {
  std::size_t nEnd = s.size();
  while (nEnd > 0 && IsAsciiSpace(s[nEnd - 1])) --nEnd;
  std::size_t nBegin = 0;
  while (nBegin < nEnd && IsAsciiSpace(s[nBegin])) ++nBegin;
  s = s.substr(nBegin, nEnd - nBegin);
}

std::size_t ReplaceAll(std::string& s, std::string_view sFrom, std::string_view sTo) {
  // An empty sFrom would match at every position, so nothing is replaced and 0 is returned.
  if (sFrom.empty() || s.empty()) return 0;
  std::string sOut;
  std::size_t nCount = 0;
  std::size_t nPos = 0;
  for (;;) {
    std::size_t nHit = s.find(sFrom, nPos);
    if (nHit == std::string::npos) break;
    sOut.append(s, nPos, nHit - nPos);
    sOut += sTo;
    // Scanning resumes after the match, so replacement text is never rescanned; "aaa" with "aa" →
    // "b" gives "ba" and a count of 1.
    nPos = nHit + sFrom.size();
    ++nCount;
  }
  if (nCount == 0) return 0;
  sOut.append(s, nPos, std::string::npos);
  s.swap(sOut);
  return nCount;
}

void NormaliseLineEnds(std::string& s) {
  std::string sOut;
  // Extra room for the CRs that lone line feeds gain.
  sOut.reserve(s.size() + s.size() / 16);
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r') {
      sOut += "\r\n";
      // A CRLF pair stays one pair, while a lone CR or LF becomes CRLF: "a\rb\nc\r\n" becomes
      // "a\r\nb\r\nc\r\n".
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      sOut += "\r\n";
    } else {
      sOut += c;
    }
  }
  s.swap(sOut);
}

void TrimTrailing(std::string& s, std::string_view sSet) {
  while (!s.empty() && sSet.find(s.back()) != std::string_view::npos) s.pop_back();
}

}  // namespace NText
