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
// A UTC value in local time with the host's regional pictures; "" for an all-zero value.
std::string FormatLocalDateTime(const SSystemTime& stUtc, IRegionalSettings* pRegional = nullptr);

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
