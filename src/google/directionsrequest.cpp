/*
 * Builds the relative address of a Directions request and maps travel modes between the numbers 1
 * to 4 and their texts. sDirectionsAddress appends each parameter through AddParam, turning ANSI
 * text into UTF-8 and percent-encoding it; the caller puts the base address in front.
 */
#include "google/directionsrequest.h"

#include "foundation/codepage.h"
#include "foundation/textutil.h"

namespace NGoogleApi {
namespace {

constexpr const char* kModes[] = {"driving", "walking", "bicycling", "transit"};

void AddParam(std::string& s, const char* pszName, std::string_view sValue) {
  // The first parameter takes "?" and each later one takes "&", chosen by whether the string
  // already holds a "?"; the fixed path has none.
  s += s.find('?') == std::string::npos ? '?' : '&';
  s += pszName;
  s += '=';
  s += sValue;
}

std::string sEncoded(std::string_view sAnsi) { return NText::UrlEncode(NText::AnsiToUtf8(sAnsi)); }

}  // namespace

const char* pszTravelModeText(std::uint32_t nMode) {
  // Mode 2 gives kModes[1], "walking"; 0 and 5 give null, so sDirectionsAddress leaves out the
  // mode parameter.
  return nMode >= 1 && nMode <= 4 ? kModes[nMode - 1] : nullptr;
}

std::uint32_t nTravelMode(std::string_view sText) {
  for (std::uint32_t i = 0; i < 4; ++i) {
    if (NText::EqualsNoCase(sText, kModes[i])) return i + 1;
  }
  return 0;
}

std::string sDirectionsAddress(const SDirectionsQuery& q) {
  std::string s = "maps/api/directions/json";
  AddParam(s, "origin", sEncoded(q.sOrigin));
  AddParam(s, "destination", sEncoded(q.sDestination));
  if (!q.aWaypoints.empty()) {
    // One parameter, the places separated by "|" (sent encoded, as %7C).
    std::string sJoined;
    for (const std::string& w : q.aWaypoints) {
      if (!sJoined.empty()) sJoined += '|';
      sJoined += w;
    }
    AddParam(s, "waypoints", sEncoded(sJoined));
  }
  if (const char* psz = pszTravelModeText(q.nMode)) AddParam(s, "mode", psz);
  if (q.nDepartureTime != 0) AddParam(s, "departure_time", std::to_string(q.nDepartureTime));
  if (q.nArrivalTime != 0) AddParam(s, "arrival_time", std::to_string(q.nArrivalTime));
  if (!q.sLanguage.empty()) AddParam(s, "language", sEncoded(q.sLanguage));
  AddParam(s, "key", sEncoded(q.sKey));
  return s;
}

}  // namespace NGoogleApi
