#include "net/sockettrace.h"

#include <cstdio>
#include <string_view>

#include "net/traceredact.h"

namespace NNetDialogue {

std::string sFormatTraceLine(const char* pszPattern, std::initializer_list<TTraceValue> aValues) {
  std::string sOut;
  std::string_view s(pszPattern);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%' || i + 1 >= s.size() || s[i + 1] < '1' || s[i + 1] > '9') {
      sOut.push_back(s[i]);
      continue;
    }
    std::size_t nIndex = static_cast<std::size_t>(s[++i] - '1');
    std::string sSpec = "s";
    if (i + 1 < s.size() && s[i + 1] == '!') {
      std::size_t nEnd = s.find('!', i + 2);
      sSpec = std::string(s.substr(i + 2, nEnd - i - 2));
      i = nEnd;
    }
    if (nIndex >= aValues.size()) continue;
    const TTraceValue& v = aValues.begin()[nIndex];
    char buf[32];
    if (const auto* p = std::get_if<std::string>(&v)) {
      sOut += *p;
    } else {
      unsigned long long n = std::holds_alternative<std::int64_t>(v)
                                 ? static_cast<unsigned long long>(std::get<std::int64_t>(v))
                                 : std::get<std::uint64_t>(v);
      bool bHex = sSpec.back() == 'x';
      bool bSigned = sSpec.back() == 'd';
      if (bHex)
        std::snprintf(buf, sizeof buf, "%llx", n);
      else if (bSigned)
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n));
      else
        std::snprintf(buf, sizeof buf, "%llu", n);
      sOut += buf;
    }
  }
  return sOut;
}

void WriteTraceEntry(const STraceSettings& settings, const std::string& sLine, const char* pData,
                     std::size_t nLength) {
  std::string sEntry = sLine;
  if (pData && nLength) sEntry += "\r\n" + sRedactTrace(std::string_view(pData, nLength));
  NLog::WriteLogEntry(sEntry.data(), sEntry.size(), nullptr, settings);
}

}  // namespace NNetDialogue
