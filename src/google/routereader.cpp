/*
 * Reads a Directions answer through CJsonRead, using only the first route. Its first leg is
 * expanded into parallel per-point arrays, every leg adds a summary record, and the fare is read
 * last. Missing members read as 0 or "", so only the shape of "routes" and "legs" can make the
 * read fail.
 */
#include "google/routereader.h"

#include "google/directionsrequest.h"

namespace NGoogleApi {
namespace {

void AddPoint(SGoogleRoute& r, std::string sLabel, std::int64_t nDuration, std::int64_t nDistance,
              std::uint32_t nMode, const CJsonRead& location) {
  // The five arrays grow together, so index i in each of them describes the same point.
  r.aLabels.push_back(std::move(sLabel));
  r.aDurations.push_back(nDuration);
  r.aDistances.push_back(nDistance);
  r.aModes.push_back(nMode);
  r.aPositions.emplace_back(location["lat"].dNumber(), location["lng"].dNumber());
}

void ReadFirstLeg(const CJsonRead& leg, SGoogleRoute& r) {
  r.nDuration = leg["duration"]["value"].nInt();
  r.nDurationInTraffic = leg["duration_in_traffic"]["value"].nInt();
  r.nDistance = leg["distance"]["value"].nInt();
  // The points are the start, the end of each step, then the end. Three steps give 5 points; the
  // start and end points have duration, distance and mode 0.
  AddPoint(r, leg["start_address"].sText(), 0, 0, 0, leg["start_location"]);
  CJsonRead steps = leg["steps"];
  for (std::uint32_t i = 0; i < steps.nCount(); ++i) {
    CJsonRead step = steps[i];
    AddPoint(r, step["html_instructions"].sText(), step["duration"]["value"].nInt(),
             step["distance"]["value"].nInt(), nTravelMode(step["travel_mode"].sText()),
             step["end_location"]);
  }
  AddPoint(r, leg["end_address"].sText(), 0, 0, 0, leg["end_location"]);
}

}  // namespace

bool bReadRoute(const CJsonRead& root, SGoogleRoute& r) {
  CJsonRead routes = root["routes"];
  if (!routes.bIsArray()) return false;
  // An answer with no route counts as success and leaves the record untouched.
  if (routes.nCount() == 0) return true;
  CJsonRead route = routes[0u];
  CJsonRead legs = route["legs"];
  if (!legs.bIsArray() || legs.nCount() == 0) return false;
  ReadFirstLeg(legs[0u], r);
  // The loop starts again at leg 0, so the first leg also gets its summary record.
  for (std::uint32_t i = 0; i < legs.nCount(); ++i) {
    CJsonRead leg = legs[i];
    SGoogleLeg l;
    l.sStartAddress = leg["start_address"].sText();
    l.sEndAddress = leg["end_address"].sText();
    l.nDuration = leg["duration"]["value"].nInt();
    l.nDurationInTraffic = leg["duration_in_traffic"]["value"].nInt();
    l.nDistance = leg["distance"]["value"].nInt();
    r.aLegs.push_back(std::move(l));
  }
  // Without a fare, the amount is 0 and the texts are empty.
  CJsonRead fare = route["fare"];
  r.dFare = fare["value"].dNumber();
  r.sFareCurrency = fare["currency"].sText();
  r.sFareText = fare["text"].sText();
  return true;
}

}  // namespace NGoogleApi
