/*
 * Masks credentials in two passes over a copy of the data. The first pass works line by line and
 * replaces the value of any header line whose name is one of the listed headers. The second pass
 * scans the result for listed field names followed by "=" or by a JSON quote and colon, and
 * replaces their values. Every other byte is copied unchanged.
 */
#include "net/traceredact.h"

#include <array>
#include <cctype>

namespace NNetDialogue {

namespace {

// The names are lowercase because bSameNoCase lowercases only its first argument.
constexpr std::array<std::string_view, 4> kSecretHeaders = {"authorization", "proxy-authorization", "cookie",
                                                            "set-cookie"};
constexpr std::array<std::string_view, 7> kSecretFields = {
    "password", "client_secret", "code", "access_token", "refresh_token", "id_token", "key"};

// Only a is folded to lowercase, so b must already be lowercase: ("Cookie", "cookie") matches,
// ("cookie", "Cookie") does not.
bool bSameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

bool bNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Header lines: "Name: value" becomes "Name: ***".
std::string sRedactHeaders(std::string_view s) {
  std::string sOut;
  sOut.reserve(s.size());
  std::size_t nPos = 0;
  while (nPos < s.size()) {
    std::size_t nEnd = s.find('\n', nPos);
    nEnd = nEnd == std::string_view::npos ? s.size() : nEnd + 1;
    std::string_view sLine = s.substr(nPos, nEnd - nPos);
    std::size_t nColon = sLine.find(':');
    bool bSecret = false;
    // A line without a colon, such as a blank line, is copied unchanged.
    if (nColon != std::string_view::npos) {
      for (auto sName : kSecretHeaders) bSecret = bSecret || bSameNoCase(sLine.substr(0, nColon), sName);
    }
    if (bSecret) {
      std::size_t nKeep = sLine.size();
      while (nKeep > nColon + 1 && (sLine[nKeep - 1] == '\n' || sLine[nKeep - 1] == '\r')) --nKeep;
      sOut.append(sLine.substr(0, nColon + 1)).append(" ").append(kRedacted).append(sLine.substr(nKeep));
    } else {
      sOut.append(sLine);
    }
    nPos = nEnd;
  }
  return sOut;
}

// Length of the value that starts at nPos: up to a form/query separator, or
// the JSON string or scalar.
std::size_t nValueEnd(std::string_view s, std::size_t nPos, bool bJson) {
  // A JSON string value ends after its closing quote, stepping over escapes such as \"; an
  // unterminated string runs to the end of the data.
  if (bJson && nPos < s.size() && s[nPos] == '"') {
    std::size_t i = nPos + 1;
    while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
    return std::min(i + 1, s.size());
  }
  // Form and query values stop at separators and quotes; JSON scalars stop at a comma, a closing
  // bracket or whitespace.
  std::string_view sStop = bJson ? ",}] \r\n\t" : "&; \r\n\t\"'<";
  std::size_t i = nPos;
  while (i < s.size() && sStop.find(s[i]) == std::string_view::npos) ++i;
  return i;
}

// Where the value of a field whose name ends at nAfter begins, or npos.
std::size_t nValueStart(std::string_view s, std::size_t nAfter, bool& bJson) {
  // The JSON form is recognised by a quote right after the name, as in "password" : "x"; the
  // result points past the colon and any spaces around it.
  bJson = nAfter < s.size() && s[nAfter] == '"';
  std::size_t i = nAfter + (bJson ? 1 : 0);
  if (bJson) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size() || s[i] != ':') return std::string_view::npos;
    ++i;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
  }
  return i < s.size() && s[i] == '=' ? i + 1 : std::string_view::npos;
}

std::string sRedactFields(const std::string& s) {
  std::string sOut;
  sOut.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    bool bDone = false;
    // A name starts only at the first character of a run of name characters, and the whole run is
    // compared, so "mycode=1" is left alone.
    if (bNameChar(s[i]) && (i == 0 || !bNameChar(s[i - 1]))) {
      std::size_t nEnd = i;
      while (nEnd < s.size() && bNameChar(s[nEnd])) ++nEnd;
      std::string_view sName(s.data() + i, nEnd - i);
      bool bSecret = false;
      for (auto sField : kSecretFields) bSecret = bSecret || bSameNoCase(sName, sField);
      bool bJson = false;
      std::size_t nValue = bSecret ? nValueStart(s, nEnd, bJson) : std::string::npos;
      // The JSON form also needs the opening quote before the name.
      if (nValue != std::string::npos && (!bJson || (i > 0 && s[i - 1] == '"'))) {
        std::size_t nStop = nValueEnd(s, nValue, bJson);
        // Quotes around a JSON string are kept: "code": "abc" becomes "code": "***", "key": 42
        // becomes "key": ***, and code=abc&x=1 becomes code=***&x=1.
        bool bQuoted = bJson && nValue < s.size() && s[nValue] == '"';
        sOut.append(s, i, nValue - i)
            .append(bQuoted ? "\"" : "")
            .append(kRedacted)
            .append(bQuoted ? "\"" : "");
        i = nStop;
        bDone = true;
      } else {
        // Any other name is copied whole, so no part of it is tested again.
        sOut.append(s, i, nEnd - i);
        i = nEnd;
        bDone = true;
      }
    }
    if (!bDone) sOut.push_back(s[i++]);
  }
  return sOut;
}

}  // namespace

std::string sRedactTrace(std::string_view sData) { return sRedactFields(sRedactHeaders(sData)); }

}  // namespace NNetDialogue
