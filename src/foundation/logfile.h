// Log files of the clients: the file name (period suffix, hexadecimal sequence
// number, rotation by size) and the entry layout. Entries are appended one at a
// time (open, write, close) from any thread, without a lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "webservice/systemtime.h"

namespace NLog {

inline constexpr std::uint32_t kLogByPeriod = 1024;       // low 4 bits: the period code
inline constexpr std::uint32_t kLogByProcessStart = 512;  // suffix from the process start (UTC)
inline constexpr std::uint32_t kLogRotateBySize = 256;    // next sequence number past the size limit
inline constexpr std::uint32_t kLogPeriodMask = 0xF;
inline constexpr std::uint32_t kLogDaily = kLogByPeriod | 2;  // 1026, the web service client's choice

// Period codes (with kLogByPeriod).
enum ELogPeriod : std::uint32_t {
  kPeriodMonth = 0,
  kPeriodWeek = 1,
  kPeriodDay = 2,
  kPeriodHour = 3,
  kPeriodTwoMonths = 5,
  kPeriodQuarter = 6,
  kPeriodFourMonths = 7,
  kPeriodHalfYear = 8,
  kPeriodYear = 9,
};

struct SLogSettings {
  std::uint32_t dwFlags = 0;
  std::uint32_t dwSizeLimitMb = 0;  // with kLogRotateBySize
  std::string sBaseName;            // folder and file name stem
  std::string sExtension;           // without the dot
};

// Settings from a host log setting: an existing folder takes the client's
// default stem and "txt"; anything else is a file path whose folder and stem
// make the base name and whose extension is used. Empty setting: no log
// (false).
bool MakeLogSettings(std::string_view sSetting, std::string_view sDefaultStem, std::uint32_t dwFlags,
                     SLogSettings& settings);

// The period suffix for a local date and time ("" when the flags ask none).
std::string PeriodSuffix(std::uint32_t dwFlags, const SSystemTime& stLocal);

// The full file name: folder (prefix, may be null or empty), base name, period
// suffix, "_" and the current sequence number in eight upper-case hex digits,
// "." and the extension. The sequence number is the highest among the
// existing files, plus one when size rotation is on and that file is too big.
std::string LogFileName(const char* pszLogFolder, const SLogSettings& settings);
std::string LogFileName(const char* pszLogFolder, const SLogSettings& settings,
                        const SSystemTime& stLocalNow);

// Appends "date time<TAB>[label]<TAB>{thread id}message\r\n". nLength may be
// kUnknownLength for a NUL-terminated message. Failures are silent. New files
// are readable by their owner only.
inline constexpr std::size_t kUnknownLength = static_cast<std::size_t>(-1);
void WriteLogEntry(const char* pszMessage, std::size_t nLength, const char* pszLogFolder,
                   const SLogSettings& settings);

// The entry text without writing it (the date/time comes from the host's
// regional settings when a host is set).
std::string FormatLogEntry(std::string_view sMessage);

}  // namespace NLog
