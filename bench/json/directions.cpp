/*
 * Builds a JSON text shaped like a Directions answer: a fixed waypoint header, then routes of
 * three legs with 40 steps each, appended until the text reaches nBytes. A linear congruential
 * generator with a fixed start state supplies every coordinate, distance, street, maneuver and
 * polyline character, so the same size always gives the same bytes. Street names and polylines
 * carry JSON escapes, so parsers must unescape them.
 */
#include "directions.h"

#include <cstdint>
#include <cstdio>

namespace NJsonBench {
namespace {

// A small linear congruential generator: the same document on every run.
struct CRandom {
  std::uint64_t n = 88172645463325252ull;
  std::uint32_t Next() {
    n = n * 6364136223846793005ull + 1442695040888963407ull;
    // Returns the top 31 bits of the state.
    return static_cast<std::uint32_t>(n >> 33);
  }
  // Adds an offset below 0.2 in steps of 1e-7, which %.7f prints in full: 1234567 gives 48.1234567
  // for base 48.
  double Coordinate(double dBase) { return dBase + (Next() % 2000000) / 1e7; }
};

// Entries are already JSON-escaped: the C++ escapes leave backslash sequences in the output.
const char* const kStreets[] = {"Rue de Rivoli", "Avenue des Champs-\\u00c9lys\\u00e9es",
                                "Quai d'Orsay",  "Boulevard \\\"Haussmann\\\"",
                                "A6/E15",        "Route de l\\u2019\\u00c9cole"};
const char* const kManeuvers[] = {"turn-left", "turn-right", "straight", "roundabout-right", "merge"};

void Location(std::string& s, const char* pszName, CRandom& r) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "\"%s\":{\"lat\":%.7f,\"lng\":%.7f}", pszName, r.Coordinate(48.0),
                r.Coordinate(2.0));
  s += buf;
}

void TextValue(std::string& s, const char* pszName, const char* pszUnit, std::uint32_t nValue) {
  char buf[128];
  // The text shows the value divided by ten with the unit; 12345 gives "1234 km" next to 12345.
  std::snprintf(buf, sizeof buf, "\"%s\":{\"text\":\"%u %s\",\"value\":%u}", pszName, nValue / 10, pszUnit,
                nValue);
  s += buf;
}

void Step(std::string& s, CRandom& r) {
  s += "{";
  TextValue(s, "distance", "km", r.Next() % 100000);
  s += ",";
  TextValue(s, "duration", "min", r.Next() % 10000);
  s += ",";
  Location(s, "end_location", r);
  s += ",\"html_instructions\":\"Tourner \\u00e0 <b>droite</b> sur <b>";
  s += kStreets[r.Next() % 6];
  s += "</b>\",\"maneuver\":\"";
  s += kManeuvers[r.Next() % 5];
  s += "\",\"polyline\":{\"points\":\"";
  for (int i = 0; i < 24; ++i) {
    // Characters from '?' to 'z' include the backslash, which is doubled to stay a valid JSON
    // escape; the double quote lies outside the range.
    char c = static_cast<char>('?' + r.Next() % 60);
    if (c == '\\') s += '\\';  // encoded polylines hold backslashes
    s += c;
  }
  s += "\\\\\"},";
  Location(s, "start_location", r);
  s += ",\"travel_mode\":\"DRIVING\",\"toll\":";
  s += r.Next() % 2 ? "true" : "false";
  s += "}";
}

}  // namespace

std::string MakeDirections(std::size_t nBytes) {
  CRandom r;
  std::string s;
  s.reserve(nBytes + 4096);
  s += "{\"geocoded_waypoints\":[{\"geocoder_status\":\"OK\",\"place_id\":\"ChIJD7fiBh9u5kcRYJSMaMOCCwQ\","
       "\"types\":[\"locality\",\"political\"]},{\"geocoder_status\":\"OK\",\"place_id\":"
       "\"ChIJl4foalHq9EcR8CG7\","
       "\"types\":[\"locality\",\"political\"]}],\"routes\":[";
  // The size is checked only between routes, so the text passes nBytes by up to one route.
  for (int nRoute = 0; s.size() < nBytes; ++nRoute) {
    if (nRoute) s += ",";
    s += "{\"bounds\":{";
    Location(s, "northeast", r);
    s += ",";
    Location(s, "southwest", r);
    s += "},\"copyrights\":\"Map data \\u00a92024\",\"legs\":[";
    for (int nLeg = 0; nLeg < 3; ++nLeg) {
      if (nLeg) s += ",";
      s += "{";
      TextValue(s, "distance", "km", r.Next());
      s += ",\"end_address\":\"Lyon, France\",\"start_address\":\"Paris, France\",\"steps\":[";
      for (int nStep = 0; nStep < 40; ++nStep) {
        if (nStep) s += ",";
        Step(s, r);
      }
      s += "],\"via_waypoint\":[]}";
    }
    s += "],\"summary\":\"A6 et A7\",\"warnings\":[],\"waypoint_order\":[0,1,2]}";
  }
  s += "],\"status\":\"OK\"}";
  return s;
}

}  // namespace NJsonBench
