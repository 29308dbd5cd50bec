/*
 * Formats socket trace lines from a pattern and writes them to the trace log. sFormatTraceLine
 * copies the pattern through, replacing each "%n" whose n is within the value count with that
 * value's text. It formats each value through the shared message formatter, renumbered as "%1"
 * plus any "!...!" format. WriteTraceEntry appends the redacted data to the line before writing.
 */
#include "net/sockettrace.h"

#include <string_view>

#include "foundation/messageformat.h"
#include "net/traceredact.h"

namespace NNetDialogue {

namespace {

// Strings go in as they stand; both integer kinds become decimal text.
std::string sValueText(const TTraceValue& v) {
  if (const auto* p = std::get_if<std::string>(&v)) return *p;
  if (const auto* p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
  return std::to_string(std::get<std::uint64_t>(v));
}

}  // namespace

// Trace lines carry up to five inserts; each one goes through the shared
// message formatter on its own, renumbered as its first insert.
std::string sFormatTraceLine(const char* pszPattern, std::initializer_list<TTraceValue> aValues) {
  std::string sOut;
  std::string_view s(pszPattern);
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The digit after '%' becomes a zero-based index ("%2" gives 1); '0' or a non-digit wraps to a
    // huge index, so that '%' is copied as plain text.
    std::size_t nIndex = i + 1 < s.size() ? static_cast<std::size_t>(s[i + 1] - '1') : 9;
    if (s[i] != '%' || nIndex >= aValues.size()) {
      sOut.push_back(s[i]);
      continue;
    }
    std::string sInsert = "%1";
    i += 1;
    // For "%2!I64u!" the insert becomes "%1!I64u!" and i jumps to the closing '!'; with no closing
    // '!' the format is not taken, and its text is copied as it stands.
    std::size_t nEnd = i + 1 < s.size() && s[i + 1] == '!' ? s.find('!', i + 2) : std::string_view::npos;
    if (nEnd != std::string_view::npos) {
      sInsert.append(s.substr(i + 1, nEnd - i));
      i = nEnd;
    }
    sOut += NText::FormatMessageInserts(sInsert, sValueText(aValues.begin()[nIndex]).c_str(), nullptr);
  }
  return sOut;
}

void WriteTraceEntry(const STraceSettings& settings, const std::string& sLine, const char* pData,
                     std::size_t nLength) {
  std::string sEntry = sLine;
  // Data is added only when the pointer is non-null and the length nonzero.
  if (pData && nLength) sEntry += "\r\n" + sRedactTrace(std::string_view(pData, nLength));
  NLog::WriteLogEntry(sEntry.data(), sEntry.size(), nullptr, settings);
}

}  // namespace NNetDialogue
