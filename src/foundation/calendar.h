// Calendar values (SSystemTime) and their text forms.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "webservice/systemtime.h"

class IRegionalSettings;

namespace NCalendar {

std::string FormatDateTimeCompact(const SSystemTime& st);  // YYYYMMDDhhmmss
std::string FormatDateCompact(const SSystemTime& st);      // YYYYMMDD
std::string FormatTimeCompact(const SSystemTime& st);      // hhmmss
std::string FormatDuration(const SSystemTime& st);         // hhmmss with hours + 24 x day; "" at 100 hours
std::string FormatIsoUtc(const SSystemTime& st);           // YYYY-MM-DDThh:mm:ssZ
std::string FormatDateTimeSql(const SSystemTime& st);      // YYYY-MM-DD hh:mm:ss
std::string FormatDateSql(const SSystemTime& st);          // YYYY-MM-DD
// A UTC value in local time with the host's regional pictures (null: the
// default locale's); "" for an all-zero value or one that is not a valid moment.
std::string FormatLocalDateTime(const SSystemTime& stUtc, IRegionalSettings* pRegional = nullptr);
// The same with explicit Windows pictures (date, then time) and locale id.
std::string FormatLocalDateTime(const SSystemTime& stUtc, std::string_view sDatePicture,
                                std::string_view sTimePicture, std::uint32_t dwLocaleId);

// Windows date pictures (d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy) and
// time pictures (h, hh, H, HH, m, mm, s, ss, t, tt), with 'quoted' text; other
// characters are copied. Names are English for English locale ids, else French.
std::string FormatDatePicture(const SSystemTime& st, std::string_view sPicture, std::uint32_t dwLocaleId);
std::string FormatTimePicture(const SSystemTime& st, std::string_view sPicture, std::uint32_t dwLocaleId);
inline constexpr std::uint32_t kDefaultLocaleId = 0x040C;  // French (France): the host's default
const char* ShortDatePicture(std::uint32_t dwLocaleId);    // the locale's short date, French when unknown
const char* TimePicture(std::uint32_t dwLocaleId);

// Conversions with seconds since 1970 (UTC). ToUnixTime fails on an invalid value.
bool ToUnixTime(const SSystemTime& stUtc, std::int64_t& nSeconds);
SSystemTime FromUnixTime(std::int64_t nSeconds, bool bLocal = false);
bool UtcToLocal(const SSystemTime& stUtc, SSystemTime& stLocal);

SSystemTime ParseDateCompact(std::string_view s);
SSystemTime ParseTimeCompact(std::string_view s);
SSystemTime ParseDateTimeCompact(std::string_view s);

bool IsLeapYear(int nYear);
int DaysInMonth(int nYear, int nMonth);
int DayOfWeek(int nYear, int nMonth, int nDay);  // 0 = Sunday
bool IsValidDate(const SSystemTime& st);
bool IsValidTime(const SSystemTime& st);
SSystemTime SecondsToDuration(std::uint64_t nSeconds);
int Compare(const SSystemTime& a, const SSystemTime& b);  // -1, 0, 1

SSystemTime NowUtc();
SSystemTime NowLocal();

}  // namespace NCalendar
