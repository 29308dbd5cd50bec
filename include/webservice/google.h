// The Google API clients handed to the host by the factory (kind 64): one
// IGoogleApi per API key, which hands out the Maps directions client and the
// Translate client. Texts are in the host's ANSI code page.
//
// Reference counts are atomic and every operation may be called from several
// threads at once. Each client holds one reference on its IGoogleApi while
// the host holds any on the client, so the IGoogleApi (and with it both
// clients) goes away at the last release of whichever comes last.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "webservice/hostvariant.h"

class IGoogleMaps;
class IGoogleTranslate;

// Travel modes of a directions request (0: the service's default, driving).
inline constexpr std::uint32_t kGoogleModeDefault = 0;
inline constexpr std::uint32_t kGoogleModeDriving = 1;
inline constexpr std::uint32_t kGoogleModeWalking = 2;
inline constexpr std::uint32_t kGoogleModeBicycling = 3;
inline constexpr std::uint32_t kGoogleModeTransit = 4;

// Error codes left in error-form variants.
inline constexpr std::uint32_t kGoogleErrNoRoute = 0x1800004;   // NOT_FOUND, ZERO_RESULTS: not a failure
inline constexpr std::uint32_t kGoogleErrService = 0x468003E8;  // any other answer of the service
inline constexpr std::uint32_t kGoogleErrFailure = 0x2800001;   // no answer, bad input

// One leg of a route (appended to the record: a route through waypoints has
// one leg per stretch between them).
struct SGoogleLeg {
  std::string sStartAddress;
  std::string sEndAddress;
  std::int64_t nDuration = 0;           // seconds
  std::int64_t nDurationInTraffic = 0;  // seconds, 0 when the service gave none
  std::int64_t nDistance = 0;           // metres
};

// The answer of a directions request, filled from the first route. The
// scalar fields and the point lists describe its first leg; the points are
// the start, each step's end, and the end.
struct SGoogleRoute {
  std::int64_t nReserved = 0;                         // never written by the module
  std::int64_t nDuration = 0;                         // seconds
  std::int64_t nDurationInTraffic = 0;                // seconds, 0 when absent
  std::int64_t nDistance = 0;                         // metres
  std::vector<std::string> aLabels;                   // start address, step instructions (HTML), end address
  std::vector<std::int64_t> aDurations;               // seconds per point
  std::vector<std::int64_t> aDistances;               // metres per point
  std::vector<std::uint32_t> aModes;                  // kGoogleMode* per point, 0 when unknown
  std::vector<std::pair<double, double>> aPositions;  // latitude, longitude
  double dFare = 0;
  std::string sFareCurrency;
  std::string sFareText;
  CHostVariant vError;  // empty on success; kGoogleErrNoRoute when there is no route
  // Appended: every leg of the route.
  std::vector<SGoogleLeg> aLegs;
};

// What a directions request may add to origin, destination, mode and
// departure time (appended operations of IGoogleMaps).
struct SGoogleDirectionsOptions {
  std::vector<std::string> aWaypoints;  // places to pass through, in order
  std::int64_t nArrivalTime = 0;        // seconds since 1970, 0: none (transit)
  std::string sLanguage;                // ISO 639 code; empty: the host's language
};

class IGoogleApi {
 public:
  virtual std::uint32_t nSlot0() = 0;    // 0: returns 1
  virtual std::uint32_t nAddRef() = 0;   // 1
  virtual std::uint32_t nRelease() = 0;  // 2: destroys the object and its clients at 0
  virtual const char* pszGetKey() = 0;   // 3: the API key; "" when the object holds none
  // 4: the Translate client, made on first call; one reference for the caller.
  virtual IGoogleTranslate* pGetTranslate() = 0;
  // 5: the Maps client, made on first call; one reference for the caller.
  virtual IGoogleMaps* pGetMaps() = 0;
  virtual ~IGoogleApi() = default;  // 6
};

class IGoogleMaps {
 public:
  virtual std::uint32_t nSlot0() = 0;    // 0: returns 1
  virtual std::uint32_t nAddRef() = 0;   // 1
  virtual std::uint32_t nRelease() = 0;  // 2
  virtual IGoogleApi* pGetParent() = 0;  // 3: one reference for the caller
  // 4: the service's JSON answer as text in pAnswer. True for OK, and for
  // NOT_FOUND and ZERO_RESULTS, which leave kGoogleErrNoRoute in pAnswer;
  // false with an error-form pAnswer otherwise. Never cached.
  virtual bool bDirections(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                           std::int64_t nDepartureTime, CHostVariant* pAnswer) = 0;
  // 5: the decoded route. Answers (the "no route" ones included) are kept in
  // a bounded cache, so a repeated request is answered without the network.
  virtual bool bDirections(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                           std::int64_t nDepartureTime, SGoogleRoute* pRoute) = 0;
  virtual ~IGoogleMaps() = default;  // 6
  // Appended after the last slot: the same requests with waypoints, an
  // arrival time or a language of their own.
  virtual bool bDirectionsWith(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                               std::int64_t nDepartureTime, const SGoogleDirectionsOptions& options,
                               CHostVariant* pAnswer) = 0;
  virtual bool bDirectionsWith(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                               std::int64_t nDepartureTime, const SGoogleDirectionsOptions& options,
                               SGoogleRoute* pRoute) = 0;
};

class IGoogleTranslate {
 public:
  virtual std::uint32_t nSlot0() = 0;    // 0: returns 1
  virtual std::uint32_t nAddRef() = 0;   // 1
  virtual std::uint32_t nRelease() = 0;  // 2
  virtual IGoogleApi* pGetParent() = 0;  // 3: one reference for the caller
  // 4: one result per source text, in order. Texts translated before for the
  // same pair of languages come from memory; the rest go in one request.
  // An empty source language lets the service detect it. False with an
  // error-form pError when the service could not be asked or refused.
  virtual bool bTranslateList(const std::vector<std::string>& aTexts, std::vector<std::string>* pResults,
                              const char* pszSource, const char* pszTarget, std::uint32_t nHtml,
                              CHostVariant* pError) = 0;
  // 5: one text; the result is empty when the service gave none.
  virtual bool bTranslate(const char* pszText, std::string* pResult, const char* pszSource,
                          const char* pszTarget, std::uint32_t nHtml, CHostVariant* pError) = 0;
  virtual ~IGoogleTranslate() = default;  // 6
};
