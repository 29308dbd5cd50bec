// Clock and time-zone side of the calendar: the system clock, and UTC to local
// time through the tz database (timegm, then localtime_r).
#include <ctime>

#include "foundation/calendar.h"
#include "webservice/hostinterfaces.h"

namespace NCalendar {
namespace {

// tm counts years from 1900 and months from 0. tm_wday already uses 0 = Sunday, as DayOfWeek does.
SSystemTime FromTm(const std::tm& tm, int nMilliseconds) {
  SSystemTime st;
  st.wYear = static_cast<std::uint16_t>(tm.tm_year + 1900);
  st.wMonth = static_cast<std::uint16_t>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<std::uint16_t>(tm.tm_wday);
  st.wDay = static_cast<std::uint16_t>(tm.tm_mday);
  st.wHour = static_cast<std::uint16_t>(tm.tm_hour);
  st.wMinute = static_cast<std::uint16_t>(tm.tm_min);
  st.wSecond = static_cast<std::uint16_t>(tm.tm_sec);
  st.wMilliseconds = static_cast<std::uint16_t>(nMilliseconds);
  return st;
}

// Every field is zero, including milliseconds and day of week. UtcToLocal rejects such a value
// before any conversion.
bool IsAllZero(const SSystemTime& st) {
  return st.wYear == 0 && st.wMonth == 0 && st.wDayOfWeek == 0 && st.wDay == 0 && st.wHour == 0 &&
         st.wMinute == 0 && st.wSecond == 0 && st.wMilliseconds == 0;
}

SSystemTime Now(bool bLocal) {
  std::timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  if (bLocal)
    localtime_r(&ts.tv_sec, &tm);
  else
    gmtime_r(&ts.tv_sec, &tm);
  // Nanoseconds are truncated to milliseconds: 999999999 ns gives 999.
  return FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000));
}

}  // namespace

SSystemTime NowUtc() { return Now(false); }
SSystemTime NowLocal() { return Now(true); }

bool ToUnixTime(const SSystemTime& stUtc, std::int64_t& nSeconds) {
  SSystemTime st = stUtc;
  st.wDayOfWeek = 0;  // not part of the moment; a stale value must not fail the check
  if (!IsValidDate(st) || !IsValidTime(st)) return false;
  std::tm tm{};
  // timegm reads tm as UTC and ignores tm_wday and tm_isdst. Milliseconds are dropped, so
  // 1970-01-02 00:00:00.500 gives 86400.
  tm.tm_year = stUtc.wYear - 1900;
  tm.tm_mon = stUtc.wMonth - 1;
  tm.tm_mday = stUtc.wDay;
  tm.tm_hour = stUtc.wHour;
  tm.tm_min = stUtc.wMinute;
  tm.tm_sec = stUtc.wSecond;
  nSeconds = timegm(&tm);
  return true;
}

SSystemTime FromUnixTime(std::int64_t nSeconds, bool bLocal) {
  const auto t = static_cast<std::time_t>(nSeconds);
  std::tm tm{};
  // localtime_r and gmtime_r return null when the seconds cannot be broken down into calendar
  // fields. A default-constructed value is returned then.
  if (!(bLocal ? localtime_r(&t, &tm) : gmtime_r(&t, &tm))) return {};
  return FromTm(tm, 0);
}

bool UtcToLocal(const SSystemTime& stUtc, SSystemTime& stLocal) {
  std::int64_t nSeconds = 0;
  if (IsAllZero(stUtc) || !ToUnixTime(stUtc, nSeconds)) return false;
  const auto t = static_cast<std::time_t>(nSeconds);
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return false;
  // The conversion goes through whole seconds, so the input's milliseconds are carried over by
  // hand.
  stLocal = FromTm(tm, stUtc.wMilliseconds);
  return true;
}

std::string FormatLocalDateTime(const SSystemTime& stUtc, std::string_view sDatePicture,
                                std::string_view sTimePicture, std::uint32_t dwLocaleId) {
  SSystemTime stLocal;
  if (!UtcToLocal(stUtc, stLocal)) return {};
  // The date and the time are joined by a single space.
  return FormatDatePicture(stLocal, sDatePicture, dwLocaleId) + " " +
         FormatTimePicture(stLocal, sTimePicture, dwLocaleId);
}

// The locale id from pRegional is used even when one of its pictures is null. A missing picture
// falls back to that locale's built-in one, and a null pRegional uses kDefaultLocaleId for both.
std::string FormatLocalDateTime(const SSystemTime& stUtc, IRegionalSettings* pRegional) {
  std::uint32_t dwLocaleId = kDefaultLocaleId;
  const char* pszDate = nullptr;
  const char* pszTime = nullptr;
  if (pRegional) {
    dwLocaleId = pRegional->dwLocaleId();
    pszDate = pRegional->pszDateFormat();
    pszTime = pRegional->pszTimeFormat();
  }
  return FormatLocalDateTime(stUtc, pszDate ? pszDate : ShortDatePicture(dwLocaleId),
                             pszTime ? pszTime : TimePicture(dwLocaleId), dwLocaleId);
}

}  // namespace NCalendar
