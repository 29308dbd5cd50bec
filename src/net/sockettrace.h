// Socket trace lines: formatted from an inserts pattern ("%1", "%2!I64u!")
// and appended, with the exchanged data (credentials masked), to the trace
// log the trace settings name. The log file is created readable by its owner
// only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

#include "net/socketbase.h"

namespace NNetDialogue {

using TTraceValue = std::variant<std::int64_t, std::uint64_t, std::string>;

std::string sFormatTraceLine(const char* pszPattern, std::initializer_list<TTraceValue> aValues);
// Writes one entry: the line, then the masked data on the following lines.
void WriteTraceEntry(const STraceSettings& settings, const std::string& sLine, const char* pData,
                     std::size_t nLength);

}  // namespace NNetDialogue
