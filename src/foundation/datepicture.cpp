// Windows date and time pictures ("dd/MM/yyyy", "HH:mm:ss", "dddd d MMMM",
// "h:mm tt", quoted text) over a calendar value. Month and day names are French
// unless the locale's primary language is English.
#include <cstdio>

#include "foundation/calendar.h"

namespace NCalendar {
namespace {

struct SNames {
  const char* aMonths[12];
  const char* aMonthsShort[12];
  const char* aDays[7];
  const char* aDaysShort[7];
};

// The names are Windows-1252 bytes. "d\xE9" and "cembre" are separate literals because a hex
// escape goes on eating hex digits, and the next letter, c, is one.
constexpr SNames kFrench = {
    {"janvier", "f\xE9vrier", "mars", "avril", "mai", "juin", "juillet", "ao\xFBt", "septembre", "octobre",
     "novembre",
     "d\xE9"
     "cembre"},
    {"janv.", "f\xE9vr.", "mars", "avr.", "mai", "juin", "juil.", "ao\xFBt", "sept.", "oct.", "nov.",
     "d\xE9"
     "c."},
    {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
    {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."}};

constexpr SNames kEnglish = {
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
     "November", "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}};

constexpr std::uint32_t kLangEnglish = 0x09;

// The primary language is the low 10 bits of the id. 0x0409 & 0x3FF gives 0x09, which selects
// English. 0x040C gives 0x0C, and German 0x0407 gives 0x07; both get the French names.
const SNames& NamesFor(std::uint32_t dwLocaleId) {
  return (dwLocaleId & 0x3FF) == kLangEnglish ? kEnglish : kFrench;
}

// "%0*d" pads with zeros up to nMinDigits but never cuts digits. n=5 with 2 digits gives "05", and
// n=2024 with 2 digits stays "2024".
void AppendNumber(std::string& s, int n, int nMinDigits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", nMinDigits, n);
  s += buf;
}

// An index outside the array yields "" rather than reading past it. For example, a wMonth of 0
// becomes index -1 and so yields "".
const char* Pick(const char* const* a, int nIndex, int nCount) {
  return nIndex >= 0 && nIndex < nCount ? a[nIndex] : "";
}

// One run of a repeated picture letter; false when the letter is not a field
// of this kind of picture (it is then copied as it is).
bool AppendDateField(std::string& s, char c, int nRun, const SSystemTime& st, const SNames& names) {
  // Runs of 1 or 2 give numbers, 3 gives the short name and 4 the full name. For 'y', a run of 1
  // or 2 gives the year mod 100, so "y" of year 2005 gives "5", and a run of 3 or 4 gives four
  // digits.
  switch (c) {
    case 'd':
      if (nRun <= 2)
        AppendNumber(s, st.wDay, nRun);
      else
        s += Pick(nRun == 3 ? names.aDaysShort : names.aDays, st.wDayOfWeek, 7);
      return true;
    case 'M':
      if (nRun <= 2)
        AppendNumber(s, st.wMonth, nRun);
      else
        s += Pick(nRun == 3 ? names.aMonthsShort : names.aMonths, st.wMonth - 1, 12);
      return true;
    case 'y':
      if (nRun <= 2)
        AppendNumber(s, st.wYear % 100, nRun);
      else
        AppendNumber(s, st.wYear, 4);
      return true;
    default:
      return false;
  }
}

bool AppendTimeField(std::string& s, char c, int nRun, const SSystemTime& st) {
  // For time fields, only one digit or two come from the run length, so "hhh" behaves like "hh".
  const int nDigits = nRun >= 2 ? 2 : 1;
  switch (c) {
    case 'h':
      // This is the 12-hour clock: hour 0 shows 12, hour 12 shows 12, and hour 13 shows 1.
      AppendNumber(s, st.wHour % 12 == 0 ? 12 : st.wHour % 12, nDigits);
      return true;
    case 'H':
      AppendNumber(s, st.wHour, nDigits);
      return true;
    case 'm':
      AppendNumber(s, st.wMinute, nDigits);
      return true;
    case 's':
      AppendNumber(s, st.wSecond, nDigits);
      return true;
    case 't':
      // The markers are English whatever the locale: "t" gives A or P, and "tt" or longer gives AM
      // or PM.
      s += st.wHour < 12 ? (nRun == 1 ? "A" : "AM") : (nRun == 1 ? "P" : "PM");
      return true;
    default:
      return false;
  }
}

// The picture is split into quoted text and runs of one repeated character. Each run is formatted
// as a field, or else copied unchanged.
std::string FormatPicture(const SSystemTime& st, std::string_view sPicture, bool bDate,
                          std::uint32_t dwLocaleId) {
  const SNames& names = NamesFor(dwLocaleId);
  std::string s;
  std::size_t i = 0;
  while (i < sPicture.size()) {
    const char c = sPicture[i];
    if (c == '\'') {
      // Quoted text; two quotes inside stand for one.
      for (++i; i < sPicture.size(); ++i) {
        if (sPicture[i] != '\'') {
          s += sPicture[i];
        } else if (i + 1 < sPicture.size() && sPicture[i + 1] == '\'') {
          s += '\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    std::size_t nEnd = i;
    while (nEnd < sPicture.size() && sPicture[nEnd] == c) ++nEnd;
    // The whole run is consumed but counted as at most 4. So "yyyyy" gives one four-digit year,
    // not a year followed by "y".
    const int nRun = static_cast<int>(nEnd - i < 4 ? nEnd - i : 4);
    const bool bField = bDate ? AppendDateField(s, c, nRun, st, names) : AppendTimeField(s, c, nRun, st);
    // Separators such as '/' and ':', and letters of the other picture kind (an 'h' in a date
    // picture), are copied with their full run.
    if (!bField) s.append(sPicture.substr(i, nEnd - i));
    i = nEnd;
  }
  return s;
}

struct SLocalePictures {
  std::uint32_t dwLocaleId;
  const char* pszDate;
  const char* pszTime;
};

constexpr SLocalePictures kLocalePictures[] = {
    {0x040C, "dd/MM/yyyy", "HH:mm:ss"},  // French (France)
    {0x080C, "dd/MM/yyyy", "HH:mm:ss"},  // French (Belgium)
    {0x100C, "dd.MM.yyyy", "HH:mm:ss"},  // French (Switzerland)
    {0x0C0C, "yyyy-MM-dd", "HH:mm:ss"},  // French (Canada)
    {0x0409, "M/d/yyyy", "h:mm:ss tt"},  // English (United States)
    {0x0809, "dd/MM/yyyy", "HH:mm:ss"},  // English (United Kingdom)
    {0x0407, "dd.MM.yyyy", "HH:mm:ss"},  // German (Germany)
};

// Lookup needs the exact locale id. Any other id falls back to the first entry, the French
// (France) pictures.
const SLocalePictures& PicturesFor(std::uint32_t dwLocaleId) {
  for (const auto& e : kLocalePictures) {
    if (e.dwLocaleId == dwLocaleId) return e;
  }
  return kLocalePictures[0];
}

}  // namespace

std::string FormatDatePicture(const SSystemTime& st, std::string_view sPicture, std::uint32_t dwLocaleId) {
  return FormatPicture(st, sPicture, true, dwLocaleId);
}

std::string FormatTimePicture(const SSystemTime& st, std::string_view sPicture, std::uint32_t dwLocaleId) {
  return FormatPicture(st, sPicture, false, dwLocaleId);
}

const char* ShortDatePicture(std::uint32_t dwLocaleId) { return PicturesFor(dwLocaleId).pszDate; }
const char* TimePicture(std::uint32_t dwLocaleId) { return PicturesFor(dwLocaleId).pszTime; }

}  // namespace NCalendar
