// Calendar values: text forms, parsing, validity and ordering. Pure arithmetic;
// clock and time-zone access live in calendar_linux.cpp.
#include "foundation/calendar.h"

#include <cstdio>

namespace NCalendar {
namespace {

// Every argument is cast to int so each %d reads an int. snprintf returns the length it would have
// written, so a result longer than the 64-byte buffer is cut to 63 characters. A negative return
// (encoding error) gives "".
template <typename... T>
std::string Printf(const char* pszFormat, T... args) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, pszFormat, static_cast<int>(args)...);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n) < sizeof buf ? n : sizeof buf - 1)
               : std::string();
}

// atoi on a fixed slice: leading blanks, a sign, then digits up to the slice end.
int SliceToInt(std::string_view s, std::size_t nPos, std::size_t nLen) {
  // substr throws std::out_of_range when nPos is past the end, so callers check the text length
  // first. nLen is clamped to what is left of the text.
  std::string_view v = s.substr(nPos, nLen);
  std::size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || (v[i] >= '\t' && v[i] <= '\r'))) ++i;
  bool bNeg = false;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) bNeg = v[i++] == '-';
  int n = 0;
  // There is no overflow check. Slices are at most 4 digits, so results stay within -9999..9999. A
  // negative result wraps when it is stored in a uint16_t field: "-1" becomes 65535.
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + (v[i] - '0');
  return bNeg ? -n : n;
}

// One fixed-width field of a compact text: the SSystemTime member it fills, and the slice it is
// read from.
struct SField {
  std::uint16_t SSystemTime::*pField;
  std::size_t nPos, nLen;
};

// Fills fields in order; a text too short for a field leaves it and the rest 0.
template <std::size_t N>
SSystemTime ParseFields(std::string_view s, const SField (&aFields)[N]) {
  SSystemTime st;
  for (const auto& f : aFields) {
    // Stops at the first field that does not fit. For example, ParseDateCompact("2024") sets only
    // the year, even though later fields are not examined.
    if (s.size() < f.nPos + f.nLen) break;
    st.*f.pField = static_cast<std::uint16_t>(SliceToInt(s, f.nPos, f.nLen));
  }
  return st;
}

}  // namespace

std::string FormatDateTimeCompact(const SSystemTime& st) {
  return Printf("%04d%02d%02d%02d%02d%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

std::string FormatDateCompact(const SSystemTime& st) {
  return Printf("%04d%02d%02d", st.wYear, st.wMonth, st.wDay);
}

std::string FormatTimeCompact(const SSystemTime& st) {
  return Printf("%02d%02d%02d", st.wHour, st.wMinute, st.wSecond);
}

std::string FormatDuration(const SSystemTime& st) {
  // Days are folded into hours, so wDay 4 and wHour 3 give 99 hours. From 100 hours on, %02d would
  // print three digits, so "" is returned instead of a seven-character text.
  const int nHours = st.wHour + 24 * st.wDay;
  if (nHours >= 100) return {};
  return Printf("%02d%02d%02d", nHours, st.wMinute, st.wSecond);
}

std::string FormatIsoUtc(const SSystemTime& st) {
  return Printf("%04d-%02d-%02dT%02d:%02d:%02dZ", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
}

std::string FormatDateTimeSql(const SSystemTime& st) {
  return Printf("%04d-%02d-%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                st.wSecond);
}

std::string FormatDateSql(const SSystemTime& st) {
  return Printf("%04d-%02d-%02d", st.wYear, st.wMonth, st.wDay);
}

SSystemTime ParseDateCompact(std::string_view s) {
  static constexpr SField kFields[] = {
      {&SSystemTime::wYear, 0, 4}, {&SSystemTime::wMonth, 4, 2}, {&SSystemTime::wDay, 6, 2}};
  SSystemTime st = ParseFields(s, kFields);
  // The day of week comes from the parsed fields, so it is set even when the text was too short
  // for month or day.
  st.wDayOfWeek = static_cast<std::uint16_t>(DayOfWeek(st.wYear, st.wMonth, st.wDay));
  return st;
}

SSystemTime ParseTimeCompact(std::string_view s) {
  static constexpr SField kFields[] = {
      {&SSystemTime::wHour, 0, 2}, {&SSystemTime::wMinute, 2, 2}, {&SSystemTime::wSecond, 4, 2}};
  return ParseFields(s, kFields);
}

SSystemTime ParseDateTimeCompact(std::string_view s) {
  static constexpr SField kFields[] = {{&SSystemTime::wYear, 0, 4},    {&SSystemTime::wMonth, 4, 2},
                                       {&SSystemTime::wDay, 6, 2},     {&SSystemTime::wHour, 8, 2},
                                       {&SSystemTime::wMinute, 10, 2}, {&SSystemTime::wSecond, 12, 2}};
  SSystemTime st = ParseFields(s, kFields);
  // Up to three characters after the seconds become milliseconds. "2024013112000012" gives
  // substr(14, 3) = "12", so 12 ms. A 14-character text leaves wMilliseconds untouched.
  if (s.size() > 14) st.wMilliseconds = static_cast<std::uint16_t>(SliceToInt(s, 14, 3));
  st.wDayOfWeek = static_cast<std::uint16_t>(DayOfWeek(st.wYear, st.wMonth, st.wDay));
  return st;
}

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

int DaysInMonth(int nYear, int nMonth) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 0 for a month outside 1..12, which makes IsValidDate's day check fail.
  if (nMonth < 1 || nMonth > 12) return 0;
  return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[nMonth - 1];
}

// Julian day number (factors 365.25 and 30.6001, January and February as months
// 13 and 14 of the previous year, Gregorian correction folded into 1720996.5),
// in integer arithmetic: JD + 1.5 modulo 7 is 0 on a Sunday.
int DayOfWeek(int nYear, int nMonth, int nDay) {
  long y = nYear;
  long m = nMonth;
  if (m <= 2) {
    y -= 1;
    m += 12;
  }
  // Rounds toward minus infinity, so years before 0 still follow the formula. 1720998 is 1720996.5
  // plus the 1.5 shift.
  auto floorDiv = [](long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const long nCentury = floorDiv(y, 100);
  const long nJdPlus1_5 =
      floorDiv(1461 * y, 4) + (306001 * (m + 1)) / 10000 + nDay + 1720998 - nCentury + floorDiv(nCentury, 4);
  // Worked example for 2000-01-01. It becomes y 1999, m 13, century 19. The sum is 730134 + 428 +
  // 1 + 1720998 - 19 + 4 = 2451546. 2451546 % 7 = 6, which is Saturday. The +7 keeps the result in
  // 0..6 when the sum is negative.
  return static_cast<int>(((nJdPlus1_5 % 7) + 7) % 7);
}

bool IsValidDate(const SSystemTime& st) {
  // wDayOfWeek must also be below 7, so a value with a stale day of week fails even when the date
  // is real.
  return st.wYear >= 1 && st.wYear <= 9999 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wDayOfWeek < 7;
}

// A leap second (60) is rejected, and milliseconds are not checked.
bool IsValidTime(const SSystemTime& st) { return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60; }

SSystemTime SecondsToDuration(std::uint64_t nSeconds) {
  SSystemTime st;
  const std::uint64_t nDays = nSeconds / 86400;
  // Days are capped at 65535. For example, 90061 seconds gives 1 day, 1 h, 1 min, 1 s, which
  // FormatDuration prints as "250101".
  st.wDay = static_cast<std::uint16_t>(nDays > 0xFFFF ? 0xFFFF : nDays);
  nSeconds %= 86400;
  st.wHour = static_cast<std::uint16_t>(nSeconds / 3600);
  st.wMinute = static_cast<std::uint16_t>(nSeconds % 3600 / 60);
  st.wSecond = static_cast<std::uint16_t>(nSeconds % 60);
  return st;
}

// Fields are compared from most to least significant. Milliseconds and day of week are ignored, so
// values that differ only there compare as 0.
int Compare(const SSystemTime& a, const SSystemTime& b) {
  const std::uint16_t SSystemTime::*kOrder[] = {&SSystemTime::wYear,   &SSystemTime::wMonth,
                                                &SSystemTime::wDay,    &SSystemTime::wHour,
                                                &SSystemTime::wMinute, &SSystemTime::wSecond};
  for (auto p : kOrder) {
    if (a.*p != b.*p) return a.*p < b.*p ? -1 : 1;
  }
  return 0;
}

}  // namespace NCalendar
