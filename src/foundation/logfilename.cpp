// Log file names: period suffixes, the current sequence number among the
// existing files, and rotation by size.
#include <fnmatch.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/calendar.h"
#include "foundation/logfile.h"
#include "foundation/system.h"

namespace NLog {
namespace {

namespace fs = std::filesystem;

// Every argument is converted to int, so formats may use only int conversions. Output beyond 63
// characters is cut off.
template <typename... T>
std::string Printf(const char* pszFormat, T... args) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pszFormat, static_cast<int>(args)...);
  return buf;
}

// Weeks start on Monday; the week holding January 1 is week 1.
int WeekOfYear(const SSystemTime& st) {
  // nYearDay is zero-based: the first day of a year is 0. Months outside 1 to 12 add nothing.
  int nYearDay = st.wDay - 1;
  for (int m = 1; m < st.wMonth && m <= 12; ++m) nYearDay += NCalendar::DaysInMonth(st.wYear, m);
  // With a Monday offset of 0, days 0 to 6 are week 1 and day 7 is week 2. With an offset of 6,
  // day 1 is already week 2.
  const int nJan1FromMonday = (NCalendar::DayOfWeek(st.wYear, 1, 1) + 6) % 7;
  return (nYearDay + nJan1FromMonday) / 7 + 1;
}

std::string PeriodCodeSuffix(std::uint32_t nCode, const SSystemTime& st) {
  switch (nCode) {
    case kPeriodMonth:
      return Printf("_M_%04d%02d", st.wYear, st.wMonth);
    case kPeriodWeek:
      return Printf("_S_%04d%02d", st.wYear, WeekOfYear(st));
    case kPeriodDay:
      return Printf("_J_%04d%02d%02d", st.wYear, st.wMonth, st.wDay);
    case kPeriodHour:
      return Printf("_H_%04d%02d%02d%02d", st.wYear, st.wMonth, st.wDay, st.wHour);
    case kPeriodTwoMonths:
      // Months fold into groups by rounding up. For two months, January and February give 1 and
      // December gives 6. For quarters, (m+2)/3 sends March to 1 and April to 2. For four months,
      // April gives 1 and May gives 2. For halves, June gives 1 and July gives 2. The group is
      // printed as two digits after the four-digit year.
      return Printf("_Bi_%04d%02d", st.wYear, (st.wMonth + 1) / 2);
    case kPeriodQuarter:
      return Printf("_Tri_%04d%02d", st.wYear, (st.wMonth + 2) / 3);
    case kPeriodFourMonths:
      return Printf("_Qua_%04d%02d", st.wYear, (st.wMonth + 3) / 4);
    case kPeriodHalfYear:
      return Printf("_Sem_%04d%02d", st.wYear, (st.wMonth + 5) / 6);
    case kPeriodYear:
      return Printf("_A_%04d", st.wYear);
    // Codes 4 and 10 to 15 give no suffix.
    default:
      return {};
  }
}

// A backslash before each fnmatch special character makes the base name and extension match
// literally, because FNM_NOESCAPE is not passed.
std::string EscapeForFnmatch(const std::string& s) {
  std::string sOut;
  for (char c : s) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') sOut += '\\';
    sOut += c;
  }
  return sOut;
}

// Exactly eight hex digits in either case are accepted. Any other length or character rejects the
// name.
bool ParseHex8(std::string_view s, std::uint32_t& n) {
  if (s.size() != 8) return false;
  n = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) return false;
    n = (n << 4) | static_cast<std::uint32_t>(d);
  }
  return true;
}

std::string Extension(const std::string& sExtension) { return sExtension.empty() ? "" : "." + sExtension; }

// The highest sequence number among "<prefix>_????????.<ext>"; directory order
// on Linux is arbitrary, so the largest number wins rather than the last seen.
std::uint32_t CurrentSequence(const std::string& sPrefix, const std::string& sExtension) {
  // The prefix holds the folder and the file stem. Its parent path is the directory to scan, and
  // an empty parent means the current directory.
  const fs::path prefix(sPrefix);
  fs::path dir = prefix.parent_path();
  if (dir.empty()) dir = ".";
  const std::string sPattern =
      EscapeForFnmatch(prefix.filename().string()) + "_????????" + EscapeForFnmatch(Extension(sExtension));
  std::uint32_t nMax = 0;
  std::error_code ec;
  // A missing directory or an iteration error ends the scan quietly with the highest number seen
  // so far; with no match, that is 0.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string sName = it->path().filename().string();
    // With FNM_PERIOD, a leading dot in a name must be matched by a literal dot in the pattern.
    if (fnmatch(sPattern.c_str(), sName.c_str(), FNM_PERIOD) != 0) continue;
    // The pattern guarantees the extension suffix and an underscore, so cutting the extension and
    // taking the text after the last '_' leaves the eight digits.
    const std::string sStem = sName.substr(0, sName.size() - Extension(sExtension).size());
    std::uint32_t n = 0;
    if (ParseHex8(std::string_view(sStem).substr(sStem.rfind('_') + 1), n) && n > nMax) nMax = n;
  }
  return nMax;
}

std::string NameFor(const std::string& sPrefix, std::uint32_t nSequence, const std::string& sExtension) {
  char buf[16];
  // "%08X" gives eight upper-case digits, so 26 becomes "_0000001A".
  std::snprintf(buf, sizeof buf, "_%08X", nSequence);
  return sPrefix + buf + Extension(sExtension);
}

}  // namespace

std::string PeriodSuffix(std::uint32_t dwFlags, const SSystemTime& stLocal) {
  // The period flag takes precedence over the process-start flag.
  if (dwFlags & kLogByPeriod) return PeriodCodeSuffix(dwFlags & kLogPeriodMask, stLocal);
  if (dwFlags & kLogByProcessStart) {
    // The process-start suffix uses UTC, while period suffixes use the local time passed in.
    const SSystemTime st = NCalendar::FromUnixTime(NSystem::ProcessStartTimeUtc());
    return Printf("_%04d%02d%02d%02d%02d%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                  st.wSecond);
  }
  return {};
}

std::string LogFileName(const char* pszLogFolder, const SLogSettings& settings,
                        const SSystemTime& stLocalNow) {
  const std::string sPrefix = std::string(pszLogFolder ? pszLogFolder : "") + settings.sBaseName +
                              PeriodSuffix(settings.dwFlags, stLocalNow);
  // When no file exists yet, the sequence is 0, so the first name ends in "_00000000".
  std::uint32_t nSequence = CurrentSequence(sPrefix, settings.sExtension);
  std::string sName = NameFor(sPrefix, nSequence, settings.sExtension);
  if (settings.dwFlags & kLogRotateBySize) {
    std::error_code ec;
    const std::uintmax_t nSize = fs::file_size(sName, ec);
    const std::uint64_t nLimit = std::uint64_t{settings.dwSizeLimitMb} * 1048576;
    // Only the highest-numbered file is measured. A missing file keeps its name, and a file over
    // the limit moves on to the next number. A limit of 0 MB rolls over any non-empty file. The
    // number never passes UINT32_MAX.
    if (!ec && nSize > nLimit && nSequence < UINT32_MAX)
      sName = NameFor(sPrefix, nSequence + 1, settings.sExtension);
  }
  return sName;
}

std::string LogFileName(const char* pszLogFolder, const SLogSettings& settings) {
  return LogFileName(pszLogFolder, settings, NCalendar::NowLocal());
}

bool MakeLogSettings(std::string_view sSetting, std::string_view sDefaultStem, std::uint32_t dwFlags,
                     SLogSettings& settings) {
  // Settings are cleared first, so an empty setting still leaves defaults that carry the flags.
  settings = SLogSettings{};
  settings.dwFlags = dwFlags;
  if (sSetting.empty()) return false;
  const fs::path path{std::string(sSetting)};
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    settings.sBaseName = (path / std::string(sDefaultStem)).string();
    settings.sExtension = "txt";
  } else {
    // A setting of "logs/app.log" gives the base "logs/app" and the extension "log". A path with
    // no extension gives names that end without a dot.
    settings.sBaseName = (path.parent_path() / path.stem()).string();
    const std::string sExt = path.extension().string();
    settings.sExtension = sExt.empty() ? "" : sExt.substr(1);
  }
  return true;
}

}  // namespace NLog
