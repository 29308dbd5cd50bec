/*
 * Tests the calendar helpers: fixed-width, SQL and ISO formatting, duration text, fixed-position
 * parsing, weekday and validity rules, ordering, date and time pictures per locale id, conversion
 * to local time, and Unix time. Make fills the weekday through DayOfWeek, because IsValidDate also
 * checks that field. CFixedZone sets TZ for the life of one test body and puts the old value back.
 * CRegional hands fixed picture strings and a locale id to FormatLocalDateTime.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "foundation/calendar.h"
#include "webservice/hostinterfaces.h"

using namespace NCalendar;

namespace {

SSystemTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  SSystemTime st;
  st.wYear = static_cast<std::uint16_t>(y);
  st.wMonth = static_cast<std::uint16_t>(mo);
  st.wDay = static_cast<std::uint16_t>(d);
  st.wHour = static_cast<std::uint16_t>(h);
  st.wMinute = static_cast<std::uint16_t>(mi);
  st.wSecond = static_cast<std::uint16_t>(s);
  st.wDayOfWeek = static_cast<std::uint16_t>(DayOfWeek(y, mo, d));
  return st;
}

// Runs a test body under a fixed time zone (central Europe, POSIX rule form,
// so no tz database is needed) and restores the previous one.
class CFixedZone {
 public:
  explicit CFixedZone(const char* pszZone) {
    const char* p = std::getenv("TZ");
    m_bHad = p != nullptr;
    if (p) m_sOld = p;
    // setenv alone does not change the library's zone state. tzset makes later local-time
    // conversions read the new TZ.
    setenv("TZ", pszZone, 1);
    tzset();
  }
  // Restores TZ exactly: a previous value is set again and an absent one is removed rather than
  // left empty.
  ~CFixedZone() {
    if (m_bHad)
      setenv("TZ", m_sOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  bool m_bHad = false;
  std::string m_sOld;
};

class CRegional : public IRegionalSettings {
 public:
  CRegional(const char* pszDate, const char* pszTime, std::uint32_t dwLocale)
      : m_pszDate(pszDate), m_pszTime(pszTime), m_dwLocale(dwLocale) {}
  void Release() override {}
  const char* pszDateFormat() override { return m_pszDate; }
  const char* pszTimeFormat() override { return m_pszTime; }
  std::uint32_t dwLocaleId() override { return m_dwLocale; }

 private:
  const char* m_pszDate;
  const char* m_pszTime;
  std::uint32_t m_dwLocale;
};

}  // namespace

TEST(Calendar, FixedForms) {
  const SSystemTime st = Make(2026, 3, 5, 7, 8, 9);
  EXPECT_EQ(FormatDateTimeCompact(st), "20260305070809");
  EXPECT_EQ(FormatDateCompact(st), "20260305");
  EXPECT_EQ(FormatTimeCompact(st), "070809");
  EXPECT_EQ(FormatIsoUtc(st), "2026-03-05T07:08:09Z");
  EXPECT_EQ(FormatDateTimeSql(st), "2026-03-05 07:08:09");
  EXPECT_EQ(FormatDateSql(st), "2026-03-05");
  // Out-of-range fields are printed in full rather than clamped: 65535 for year and month, and 00
  // for the day that was left unset.
  SSystemTime big;
  big.wYear = 65535;
  big.wMonth = 65535;
  EXPECT_EQ(FormatDateCompact(big),
            "6553565535"
            "00");
}

// FormatDuration counts days as hours. 4 days and 3 hours are 99 hours, printed 990000. At 4 days
// and 4 hours the total is 100 hours, which does not fit two digits and gives an empty text.
TEST(Calendar, Durations) {
  SSystemTime st;
  st.wDay = 4;
  st.wHour = 3;
  EXPECT_EQ(FormatDuration(st), "990000");
  st.wHour = 4;
  EXPECT_EQ(FormatDuration(st), "");
  // 4*86400 + 3*3600 + 61 seconds splits into 4 days, 3 hours, 1 minute and 1 second, printed as
  // 990101.
  st = SecondsToDuration(4 * 86400 + 3 * 3600 + 61);
  EXPECT_EQ(st.wDay, 4);
  EXPECT_EQ(FormatDuration(st), "990101");
  EXPECT_EQ(SecondsToDuration(UINT64_MAX).wDay, 0xFFFF);  // clamps, no wrap
}

// Fields sit at fixed offsets: four digits of year, then two each for month, day, hour, minute and
// second, then three for milliseconds. A text too short for a field leaves it zero. A non-digit
// field gives zero without stopping the later ones, as "2026ab05" shows.
TEST(Calendar, ParsingFixedPositions) {
  struct {
    const char* pszIn;
    int y, mo, d, h, mi, s, ms;
  } const cases[] = {
      {"20260305070809", 2026, 3, 5, 7, 8, 9, 0},
      {"20260305070809123", 2026, 3, 5, 7, 8, 9, 123},
      {"2026030507", 2026, 3, 5, 7, 0, 0, 0},
      {"202603", 2026, 3, 0, 0, 0, 0, 0},
      {"20", 0, 0, 0, 0, 0, 0, 0},
      {"", 0, 0, 0, 0, 0, 0, 0},
      {"2026ab05", 2026, 0, 5, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SSystemTime st = ParseDateTimeCompact(c.pszIn);
    EXPECT_EQ(st.wYear, c.y) << c.pszIn;
    EXPECT_EQ(st.wMonth, c.mo) << c.pszIn;
    EXPECT_EQ(st.wDay, c.d) << c.pszIn;
    EXPECT_EQ(st.wHour, c.h) << c.pszIn;
    EXPECT_EQ(st.wMinute, c.mi) << c.pszIn;
    EXPECT_EQ(st.wSecond, c.s) << c.pszIn;
    EXPECT_EQ(st.wMilliseconds, c.ms) << c.pszIn;
  }
  SSystemTime st = ParseDateCompact("20260305");
  EXPECT_EQ(st.wDayOfWeek, 4);  // a Thursday
  EXPECT_TRUE(IsValidDate(st));
  // A seconds value of 60 is stored as given but fails time validation.
  st = ParseTimeCompact("235960");
  EXPECT_EQ(st.wHour, 23);
  EXPECT_FALSE(IsValidTime(st));
}

// Weekdays count from 0 on Sunday, as 2023-12-31 (0) and 2024-01-01 (1) show. The range runs from
// year 1 to 9999.
TEST(Calendar, DayOfWeekAndValidity) {
  struct {
    int y, mo, d, nDow;
  } const cases[] = {{1970, 1, 1, 4}, {2000, 2, 29, 2},  {2026, 3, 5, 4}, {1900, 3, 1, 4},
                     {1, 1, 1, 1},    {9999, 12, 31, 5}, {2024, 1, 1, 1}, {2023, 12, 31, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(DayOfWeek(c.y, c.mo, c.d), c.nDow) << c.y << "-" << c.mo << "-" << c.d;
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  // A month out of range has zero days rather than failing.
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  EXPECT_FALSE(IsValidDate(Make(2023, 2, 29)));
  EXPECT_FALSE(IsValidDate(Make(0, 1, 1)));
  EXPECT_FALSE(IsValidDate(Make(10000, 1, 1)));
  SSystemTime st = Make(2024, 2, 29);
  // A real date with an impossible weekday is still rejected, so the weekday must be kept
  // consistent.
  st.wDayOfWeek = 7;
  EXPECT_FALSE(IsValidDate(st));
}

TEST(Calendar, Ordering) {
  EXPECT_EQ(Compare(Make(2026, 3, 5, 1), Make(2026, 3, 5, 2)), -1);
  EXPECT_EQ(Compare(Make(2027, 1, 1), Make(2026, 12, 31, 23, 59, 59)), 1);
  SSystemTime a = Make(2026, 3, 5), b = a;
  b.wMilliseconds = 999;
  // Milliseconds are ignored by Compare: 999 ms apart still compares equal.
  EXPECT_EQ(Compare(a, b), 0);
}

// From the cases: d to dddd give day and weekday, M to MMMM month, yy and yyyy year, H and HH a
// 24-hour clock, h and hh a 12-hour clock, and t and tt the AM/PM marker. Quoted text is copied,
// with '' as one quote, an unclosed quote runs to the end, and other letters pass through.
TEST(Calendar, Pictures) {
  const SSystemTime st = Make(2026, 8, 2, 15, 4, 5);  // a Sunday
  struct {
    const char* pszPicture;
    bool bDate;
    std::uint32_t dwLocale;
    const char* pszOut;
  } const cases[] = {
      {"dd/MM/yyyy", true, 0x040C, "02/08/2026"},
      {"d/M/yy", true, 0x040C, "2/8/26"},
      {"dddd d MMMM yyyy", true, 0x040C, "dimanche 2 ao\xFBt 2026"},
      {"ddd d MMM", true, 0x0409, "Sun 2 Aug"},
      {"dddd, MMMM dd, yyyy", true, 0x0409, "Sunday, August 02, 2026"},
      {"'le' d 'de l''an' yyyy", true, 0x040C, "le 2 de l'an 2026"},
      {"'unterminated", true, 0x040C, "unterminated"},
      {"HH:mm:ss", false, 0x040C, "15:04:05"},
      {"h:mm:ss tt", false, 0x0409, "3:04:05 PM"},
      {"hh'h'mm t", false, 0x0409, "03h04 P"},
      {"H:m:s", false, 0x040C, "15:4:5"},
      {"HH 'dd' x", false, 0x040C, "15 dd x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bDate ? FormatDatePicture(st, c.pszPicture, c.dwLocale)
                      : FormatTimePicture(st, c.pszPicture, c.dwLocale),
              c.pszOut)
        << c.pszPicture;
  }
  SSystemTime bad = st;
  bad.wMonth = 13;
  bad.wDayOfWeek = 9;
  // An out-of-range month and weekday give empty names, leaving only the space between them.
  EXPECT_EQ(FormatDatePicture(bad, "MMMM dddd", 0x040C), " ");
  // Midnight shows as 12 AM on the 12-hour clock, not 0.
  EXPECT_EQ(FormatTimePicture(Make(2026, 1, 1, 0, 0, 0), "h tt", 0x0409), "12 AM");
}

TEST(Calendar, LocalDateTime) {
  // This zone is UTC+1 in winter and UTC+2 in summer. 23:30 UTC on 15 January becomes 00:30 on the
  // 16th, and 10:00 UTC on 1 July becomes 12:00.
  CFixedZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(FormatLocalDateTime(Make(2026, 1, 15, 23, 30, 0)), "16/01/2026 00:30:00");
  EXPECT_EQ(FormatLocalDateTime(Make(2026, 7, 1, 10, 0, 0)), "01/07/2026 12:00:00");
  // With null formats the locale id picks the default pictures. Here that means month first, no
  // zero padding and a 12-hour time.
  CRegional en(nullptr, nullptr, 0x0409);
  EXPECT_EQ(FormatLocalDateTime(Make(2026, 7, 1, 10, 0, 0), &en), "7/1/2026 12:00:00 PM");
  CRegional custom("yyyy-MM-dd", "HH'h'mm", 0x040C);
  EXPECT_EQ(FormatLocalDateTime(Make(2026, 7, 1, 10, 0, 0), &custom), "2026-07-01 12h00");
  // All zero, out of range or impossible values give an empty text.
  EXPECT_EQ(FormatLocalDateTime(SSystemTime{}), "");
  EXPECT_EQ(FormatLocalDateTime(Make(2026, 2, 30)), "");
  EXPECT_EQ(FormatLocalDateTime(Make(2026, 1, 1, 24)), "");
  EXPECT_EQ(FormatLocalDateTime(Make(0, 1, 1)), "");
}

TEST(Calendar, UnixTimeAndNow) {
  std::int64_t n = 0;
  // 1772668800 is 20517 days after 1970-01-01, times 86400.
  ASSERT_TRUE(ToUnixTime(Make(2026, 3, 5), n));
  EXPECT_EQ(n, 1772668800);
  SSystemTime st = FromUnixTime(n);
  EXPECT_EQ(FormatDateTimeSql(st), "2026-03-05 00:00:00");
  EXPECT_EQ(st.wDayOfWeek, 4);
  // An invalid month makes the conversion report failure.
  EXPECT_FALSE(ToUnixTime(Make(2026, 13, 1), n));
  SSystemTime now = NowUtc();
  EXPECT_TRUE(IsValidDate(now) && IsValidTime(now));
  // The clock's value is not fixed, so only validity and a lower bound on the year are checked.
  EXPECT_GE(now.wYear, 2024);
}
