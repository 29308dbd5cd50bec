// quirn maps FROM TO [options]: a route from Google Maps Directions, printed
// as its legs with their distance and duration, or as JSON with --json.
// Exit 0 success, 1 failure (no route included), 2 usage.
#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "quirn/commands.h"
#include "quirn/googleclient.h"
#include "quirn/released.h"

namespace {

using NQuirnGoogle::sFromModule;
using NQuirnGoogle::sToModule;

// Serves as the summary given to g_maps, the text printed for --help and the usage line after each
// parse error.
const char* kUsage =
    "maps FROM TO [--mode driving|walking|bicycling|transit] [--depart TIME] [--arrive TIME]\n"
    "                         [--waypoint PLACE]... [--language L] [--json]\n"
    "                         a route from Google Maps Directions (TIME: now, seconds since 1970,\n"
    "                         or YYYY-MM-DDTHH:MM[:SS] in local time, with Z for UTC)";

int Usage(const std::string& sWhy) {
  std::fprintf(stderr, "quirn maps: %s\nusage: quirn %s\n", sWhy.c_str(), kUsage);
  return kExitUsage;
}

// Filled by nParse. aPlaces holds FROM and TO in module text. nMode stays kGoogleModeDefault
// unless --mode is given, and nDepart 0 means no departure time. Arrival time, waypoints and
// language go straight into options.
struct SMapsArgs {
  std::vector<std::string> aPlaces;
  std::uint32_t nMode = kGoogleModeDefault;
  std::int64_t nDepart = 0;
  SGoogleDirectionsOptions options;
  bool bJson = false;
};

// Maps the names to 1 through 4 in table order (walking gives 2). An unknown name returns false
// and leaves n unchanged.
bool bParseMode(const std::string& s, std::uint32_t& n) {
  const char* apsz[] = {"driving", "walking", "bicycling", "transit"};
  for (std::uint32_t i = 0; i < 4; ++i) {
    if (s == apsz[i]) {
      n = i + 1;
      return true;
    }
  }
  return false;
}

// "now", seconds since 1970, or an ISO 8601 local time (UTC with "Z").
bool bParseTime(const std::string& s, std::int64_t& n) {
  if (s == "now") {
    n = static_cast<std::int64_t>(std::time(nullptr));
    return true;
  }
  // Digits only, at most 12 of them, are read as seconds since 1970. The size bound keeps stoll in
  // range, and 0 is refused.
  if (!s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() <= 12) {
    n = std::stoll(s);
    return n > 0;
  }
  std::tm tm{};
  int nSecond = 0, nUsed = 0;
  // Needs year, month, day, a T or a space, hour and minute, or it fails. %n records how far the
  // match went, so the optional :SS and Z are checked by hand on the rest; for example,
  // "…T08:30:15Z" leaves ":15Z".
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%*1[T ]%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &nUsed) < 5)
    return false;
  std::string sRest = s.substr(static_cast<std::size_t>(nUsed));
  if (sRest.size() >= 3 && sRest[0] == ':' && std::isdigit(static_cast<unsigned char>(sRest[1]))) {
    nSecond = std::atoi(sRest.c_str() + 1);
    sRest = sRest.substr(3);
  }
  bool bUtc = sRest == "Z";
  if (!sRest.empty() && !bUtc) return false;
  // Only field ranges are checked here. A day 31 in a 30-day month reaches mktime or timegm, which
  // normalise it into the following month.
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
      tm.tm_min > 59 || nSecond > 59)
    return false;
  // struct tm counts years from 1900 and months from 0. tm_isdst -1 lets mktime decide whether
  // daylight saving applies to the local time.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  tm.tm_sec = nSecond;
  tm.tm_isdst = -1;
  // timegm reads the fields as UTC when the text ended in Z. A result at or before the epoch,
  // including mktime's -1 failure, is refused.
  std::time_t t = bUtc ? timegm(&tm) : std::mktime(&tm);
  if (t <= 0) return false;
  n = static_cast<std::int64_t>(t);
  return true;
}

// Returns -1 when parsing succeeded and the caller should go on, otherwise the status from Usage.
// An option that needs a value but comes last falls to the unknown-option branch, and a lone "-"
// counts as a place.
int nParse(const std::vector<std::string>& a, SMapsArgs& m) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& s = a[i];
    bool bHasValue = i + 1 < a.size();
    if (s == "--json") {
      m.bJson = true;
    } else if (s == "--mode" && bHasValue) {
      if (!bParseMode(a[++i], m.nMode)) return Usage("unknown mode " + a[i]);
    } else if ((s == "--depart" || s == "--arrive") && bHasValue) {
      // n is bound to either the departure field or the options' arrival field, so one parse call
      // serves both flags.
      std::int64_t& n = s == "--depart" ? m.nDepart : m.options.nArrivalTime;
      if (!bParseTime(a[++i], n)) return Usage("bad time " + a[i]);
    } else if (s == "--waypoint" && bHasValue) {
      m.options.aWaypoints.push_back(sToModule(a[++i]));
    } else if (s == "--language" && bHasValue) {
      m.options.sLanguage = a[++i];
    } else if (s.size() > 1 && s[0] == '-') {
      return Usage("unknown option or missing value: " + s);
    } else {
      m.aPlaces.push_back(sToModule(s));
    }
  }
  if (m.aPlaces.size() != 2) return Usage("FROM and TO are required");
  // Zero means unset for both times, so giving both is refused.
  if (m.nDepart && m.options.nArrivalTime) return Usage("--depart and --arrive exclude each other");
  return -1;
}

std::string sDistance(std::int64_t nMetres) {
  char buf[32];
  // Below 1000 m the distance is shown in whole metres, otherwise in kilometres to one decimal;
  // for example, 12345 gives "12.3 km".
  if (nMetres < 1000) {
    std::snprintf(buf, sizeof buf, "%lld m", static_cast<long long>(nMetres));
  } else {
    std::snprintf(buf, sizeof buf, "%.1f km", static_cast<double>(nMetres) / 1000.0);
  }
  return buf;
}

std::string sDuration(std::int64_t nSeconds) {
  char buf[32];
  // Rounds to the nearest minute: 89 s gives "1 min", 90 s gives "2 min", and 3599 s gives "1 h 00
  // min".
  std::int64_t nMinutes = (nSeconds + 30) / 60;
  if (nMinutes < 60) {
    std::snprintf(buf, sizeof buf, "%lld min", static_cast<long long>(nMinutes));
  } else {
    std::snprintf(buf, sizeof buf, "%lld h %02lld min", static_cast<long long>(nMinutes / 60),
                  static_cast<long long>(nMinutes % 60));
  }
  return buf;
}

// Step instructions come as HTML: the terminal gets the text alone.
std::string sWithoutTags(const std::string& s) {
  // Drops everything from a '<' to the next '>'. Entities such as &amp; stay as they are, and a
  // '<' with no closing '>' drops the rest of the text.
  std::string sOut;
  bool bInTag = false;
  for (char c : s) {
    if (c == '<')
      bInTag = true;
    else if (c == '>')
      bInTag = false;
    else if (!bInTag)
      sOut += c;
  }
  return sOut;
}

// Prints one line per leg and sums the legs' distance, duration and traffic time for the total
// line. The traffic figure appears only when its sum is nonzero, and the fare line only when there
// is fare text.
void PrintText(const SGoogleRoute& r) {
  std::int64_t nDistance = 0, nDuration = 0, nTraffic = 0;
  for (std::size_t i = 0; i < r.aLegs.size(); ++i) {
    const SGoogleLeg& l = r.aLegs[i];
    std::printf("leg %zu: %s -> %s: %s, %s\n", i + 1, sFromModule(l.sStartAddress).c_str(),
                sFromModule(l.sEndAddress).c_str(), sDistance(l.nDistance).c_str(),
                sDuration(l.nDuration).c_str());
    nDistance += l.nDistance;
    nDuration += l.nDuration;
    nTraffic += l.nDurationInTraffic;
  }
  // The record's points are the first leg's: its steps, between start and end.
  if (r.aLegs.size() == 1) {
    // i runs from 1 to size − 2, skipping the first and last labels; with fewer than three labels
    // nothing is printed.
    for (std::size_t i = 1; i + 1 < r.aLabels.size(); ++i)
      std::printf("  %s (%s)\n", sFromModule(sWithoutTags(r.aLabels[i])).c_str(),
                  sDistance(r.aDistances[i]).c_str());
  }
  std::printf("total: %s, %s", sDistance(nDistance).c_str(), sDuration(nDuration).c_str());
  if (nTraffic) std::printf(" (%s in traffic)", sDuration(nTraffic).c_str());
  std::printf("\n");
  if (!r.sFareText.empty()) std::printf("fare: %s\n", sFromModule(r.sFareText).c_str());
}

std::string sJsonText(const std::string& sAnsi) {
  std::string s = "\"";
  for (unsigned char c : sFromModule(sAnsi)) {
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + "\"";
}

std::string sJsonNumber(double d) {
  char buf[32];
  // %.7g keeps seven significant digits, so 123.456789 becomes 123.4568.
  std::snprintf(buf, sizeof buf, "%.7g", d);
  return buf;
}

// Builds the whole document in one string and writes it with a single fputs. aDurations,
// aDistances, aModes and aPositions are read at each label's index, so each must be at least as
// long as aLabels.
void PrintJson(const SGoogleRoute& r) {
  auto n = [](std::int64_t v) { return std::to_string(v); };
  std::string s = "{\n  \"duration\": " + n(r.nDuration) +
                  ",\n  \"duration_in_traffic\": " + n(r.nDurationInTraffic) +
                  ",\n  \"distance\": " + n(r.nDistance) + ",\n  \"points\": [";
  for (std::size_t i = 0; i < r.aLabels.size(); ++i) {
    s += i ? ",\n    " : "\n    ";
    s += "{\"label\": " + sJsonText(r.aLabels[i]) + ", \"duration\": " + n(r.aDurations[i]) +
         ", \"distance\": " + n(r.aDistances[i]) + ", \"mode\": " + n(r.aModes[i]) +
         ", \"lat\": " + sJsonNumber(r.aPositions[i].first) +
         ", \"lng\": " + sJsonNumber(r.aPositions[i].second) + "}";
  }
  s += "\n  ],\n  \"legs\": [";
  for (std::size_t i = 0; i < r.aLegs.size(); ++i) {
    const SGoogleLeg& l = r.aLegs[i];
    s += i ? ",\n    " : "\n    ";
    s += "{\"start_address\": " + sJsonText(l.sStartAddress) +
         ", \"end_address\": " + sJsonText(l.sEndAddress) + ", \"duration\": " + n(l.nDuration) +
         ", \"duration_in_traffic\": " + n(l.nDurationInTraffic) + ", \"distance\": " + n(l.nDistance) + "}";
  }
  s += "\n  ],\n  \"fare\": {\"value\": " + sJsonNumber(r.dFare) +
       ", \"currency\": " + sJsonText(r.sFareCurrency) + ", \"text\": " + sJsonText(r.sFareText) + "}\n}\n";
  std::fputs(s.c_str(), stdout);
}

int RunMaps(SQuirnContext& ctx) {
  // --help or -h anywhere among the arguments wins over everything else, even over arguments that
  // would fail to parse.
  for (const std::string& s : ctx.aArgs) {
    if (s == "--help" || s == "-h") {
      std::printf("usage: quirn %s\n", kUsage);
      return kExitOk;
    }
  }
  SMapsArgs m;
  if (int nStatus = nParse(ctx.aArgs, m); nStatus >= 0) return nStatus;
  std::string sWhy;
  NQuirnGoogle::PGoogleApi pApi = NQuirnGoogle::GoogleApi(*ctx.pModule, sWhy);
  if (!pApi) {
    std::fprintf(stderr, "quirn maps: %s\n", sWhy.c_str());
    return kExitFailure;
  }
  NQuirn::PReleased<IGoogleMaps> pMaps(pApi->pGetMaps());
  SGoogleRoute route;
  bool bOk = pMaps->bDirectionsWith(m.aPlaces[0].c_str(), m.aPlaces[1].c_str(), m.nMode, m.nDepart, m.options,
                                    &route);
  // A call that returns true can still carry an error in route.vError, so both are checked before
  // anything is printed.
  if (!bOk || !route.vError.bIsEmpty()) {
    std::fprintf(stderr, "quirn maps: %s\n", NQuirnGoogle::sErrorText(route.vError).c_str());
    return kExitFailure;
  }
  if (m.bJson) {
    PrintJson(route);
  } else {
    PrintText(route);
  }
  return kExitOk;
}

const CQuirnCommand g_maps("maps", kUsage, &RunMaps, true);

}  // namespace
