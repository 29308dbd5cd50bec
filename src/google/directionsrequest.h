// The relative address of a Directions request, and the travel-mode table.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace NGoogleApi {

struct SDirectionsQuery {
  std::string sOrigin;              // ANSI code page
  std::string sDestination;         // ANSI code page
  std::uint32_t nMode = 0;          // 0: not sent
  std::int64_t nDepartureTime = 0;  // 0: not sent
  std::int64_t nArrivalTime = 0;    // 0: not sent
  std::vector<std::string> aWaypoints;
  std::string sLanguage;  // ISO 639; empty: not sent
  std::string sKey;
};

// "driving", "walking", "bicycling", "transit" for 1 to 4; null otherwise.
const char* pszTravelModeText(std::uint32_t nMode);
// The number of a mode text (any case); 0 when it is not in the table.
std::uint32_t nTravelMode(std::string_view sText);

// "maps/api/directions/json?origin=...": values in UTF-8, percent-encoded.
std::string sDirectionsAddress(const SDirectionsQuery& q);

}  // namespace NGoogleApi
