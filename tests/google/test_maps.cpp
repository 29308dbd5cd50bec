// The Maps client against the simulator: request parameters, the decoded
// route, every status of the service, failures without an answer, and the
// bounded answer cache.
#include <gtest/gtest.h>

#include <string>

#include "tests/google/googletest.h"

using NGoogleTest::CGoogleFixture;

namespace {

// gtest builds a new fixture object for each test, so f and route start fresh in every test below.
class Maps : public ::testing::Test {
 protected:
  CGoogleFixture f;
  // Fetches a client from the fixture on every call and writes into the shared route member, so
  // after a failed call route holds the error from that call. Mode and departure default to 0,
  // which the parameter test shows sends neither mode= nor departure_time.
  bool bRoute(const char* pszFrom, const char* pszTo, std::uint32_t nMode = 0, std::int64_t nDeparture = 0) {
    auto pMaps = f.Maps();
    return pMaps->bDirections(pszFrom, pszTo, nMode, nDeparture, &route);
  }
  // Cuts the target out of the simulator's last recorded request, which is JSON text. 11 is the
  // length of the searched prefix (quote, target, quote, colon, space, quote), so the substring
  // runs from just after that opening quote up to the next quote. Returns empty when the request
  // has no target field.
  std::string sLastTarget() {
    std::string s = f.Sim().sLastRequest();
    std::size_t n = s.find("\"target\": \"");
    return n == std::string::npos ? std::string() : s.substr(n + 11, s.find('"', n + 11) - n - 11);
  }
  // Filled by bRoute with the decoded first route, or on failure with the reason in vError.
  SGoogleRoute route;
};

TEST_F(Maps, RecordHoldsTheFirstLegAndItsPoints) {
  ASSERT_TRUE(f.Sim().bRunning());
  ASSERT_TRUE(bRoute("Paris", "Lyon", kGoogleModeDriving)) << route.vError.sErrorMessage();
  EXPECT_TRUE(route.vError.bIsEmpty());
  EXPECT_EQ(route.nReserved, 0);
  // Start, two steps, end.
  ASSERT_EQ(route.aLabels.size(), 4u);
  // One position per label: start, each step, end.
  ASSERT_EQ(route.aPositions.size(), 4u);
  EXPECT_EQ(route.aLabels.front(), "Paris");
  EXPECT_EQ(route.aLabels.back(), "Lyon");
  // The host speaks French (0x040C): the service's UTF-8 "à" arrives in Windows-1252.
  EXPECT_NE(route.aLabels[2].find("Tourner \xe0 <b>droite</b>"), std::string::npos) << route.aLabels[2];
  // Only the steps carry the requested mode; the start and end points carry 0.
  EXPECT_EQ(route.aModes, (std::vector<std::uint32_t>{0, kGoogleModeDriving, kGoogleModeDriving, 0}));
  // Distances and durations are per point, with the start at 0, so the two step values add up to
  // the leg totals.
  EXPECT_EQ(route.aDistances.front(), 0);
  EXPECT_EQ(route.aDistances[1] + route.aDistances[2], route.nDistance);
  EXPECT_EQ(route.aDurations[1] + route.aDurations[2], route.nDuration);
  EXPECT_GT(route.nDistance, 0);
  // No departure time was sent, so the answer has no traffic duration.
  EXPECT_EQ(route.nDurationInTraffic, 0);
  // Paris lies above 40 degrees north, so first holds the latitude.
  EXPECT_GT(route.aPositions[0].first, 40.0);
  EXPECT_EQ(route.dFare, 0);
  ASSERT_EQ(route.aLegs.size(), 1u);
  EXPECT_EQ(route.aLegs[0].nDistance, route.nDistance);
}

TEST_F(Maps, TransitStepsFareAndTraffic) {
  ASSERT_TRUE(bRoute("Paris", "Lyon", kGoogleModeTransit));
  // The service writes modes in upper case; the first transit step is a walk.
  EXPECT_EQ(route.aModes, (std::vector<std::uint32_t>{0, kGoogleModeWalking, kGoogleModeTransit, 0}));
  // The fare fields come only from a transit answer; the driving record above had dFare 0.
  EXPECT_DOUBLE_EQ(route.dFare, 2.5);
  EXPECT_EQ(route.sFareCurrency, "EUR");
  EXPECT_EQ(route.sFareText, "2,50 \x80");  // the euro sign in Windows-1252
  // A nonzero departure adds departure_time, and the simulator then answers with a traffic
  // duration longer than the plain one.
  ASSERT_TRUE(bRoute("Paris", "Lyon", kGoogleModeDriving, 1700000000));
  EXPECT_GT(route.nDurationInTraffic, route.nDuration);
}

TEST_F(Maps, ParametersSentOnlyWhenSet) {
  struct {
    std::uint32_t nMode;
    std::int64_t nDeparture;
    const char* pszHas;
    const char* pszHasNot;
  } cases[] = {
      {0, 0, "&language=fr&key=simkey", "mode="},
      {0, 0, "origin=Orl%c3%a9ans%20centre&destination=Lyon", "departure_time"},
      {kGoogleModeBicycling, 0, "&mode=bicycling&", "departure_time"},
      {kGoogleModeDriving, 1700000000, "&mode=driving&departure_time=1700000000&", "arrival_time"},
  };
  // Each case checks one fragment that must appear and one that must not. The origin's
  // Windows-1252 byte \xe9 must reach the query as UTF-8 %c3%a9, with lowercase hex and the space
  // as %20.
  for (const auto& c : cases) {
    auto pMaps = f.Maps();
    CHostVariant v;
    // The literal is split so that the hex escape \xe9 does not swallow the hex letter a that
    // follows it.
    ASSERT_TRUE(
        pMaps->bDirections("Orl\xe9"
                           "ans centre",
                           "Lyon", c.nMode, c.nDeparture, &v))
        << v.sErrorMessage();
    std::string sTarget = sLastTarget();
    EXPECT_NE(sTarget.find(c.pszHas), std::string::npos) << sTarget;
    EXPECT_EQ(sTarget.find(c.pszHasNot), std::string::npos) << sTarget;
  }
}

TEST_F(Maps, WaypointsArrivalAndLanguage) {
  auto pMaps = f.Maps();
  SGoogleDirectionsOptions o;
  // Split for the same reason as above. The byte \xe2 must go out as %c3%a2, and the two waypoints
  // are joined by %7c.
  o.aWaypoints = {"Dijon",
                  "M\xe2"
                  "con"};
  o.nArrivalTime = 1700003600;
  o.sLanguage = "en";
  // Departure 0 with an arrival time in the options sends arrival_time, and the options' language
  // en takes the place of the default fr.
  ASSERT_TRUE(pMaps->bDirectionsWith("Paris", "Lyon", kGoogleModeTransit, 0, o, &route));
  std::string sTarget = sLastTarget();
  EXPECT_NE(sTarget.find("&waypoints=Dijon%7cM%c3%a2con&"), std::string::npos) << sTarget;
  EXPECT_NE(sTarget.find("&arrival_time=1700003600&language=en&"), std::string::npos) << sTarget;
  // Two waypoints give three legs, and the middle one runs between them.
  ASSERT_EQ(route.aLegs.size(), 3u);
  EXPECT_EQ(route.aLegs[1].sStartAddress, "Dijon");
  EXPECT_EQ(route.aLegs[1].sEndAddress,
            "M\xe2"
            "con");
  EXPECT_NE(route.aLabels[1].find("Head"), std::string::npos);
  // The first leg alone fills the scalar fields and the points.
  EXPECT_EQ(route.nDistance, route.aLegs[0].nDistance);
  EXPECT_EQ(route.aLabels.back(), "Dijon");
}

TEST_F(Maps, VariantHoldsTheWholeAnswer) {
  auto pMaps = f.Maps();
  CHostVariant v;
  // With a variant as output, the client returns the service's JSON as text, still converted to
  // Windows-1252.
  ASSERT_TRUE(pMaps->bDirections("Paris", "Lyon", 0, 0, &v));
  ASSERT_NE(v.pszText(), nullptr);
  std::string s = v.pszText();
  EXPECT_NE(s.find("\"status\": \"OK\""), std::string::npos);
  EXPECT_NE(s.find("Tourner \xe0"), std::string::npos);
}

// Every status of the service, for both outputs.
TEST_F(Maps, StatusesMapToResultsAndCodes) {
  struct {
    const char* pszFrom;
    const char* pszKey;
    bool bResult;
    std::uint32_t dwCode;
    const char* pszText;
  } cases[] = {
      {"nowhere", "simkey", true, kGoogleErrNoRoute, "NOT_FOUND"},
      {"ocean", "simkey", true, kGoogleErrNoRoute, "ZERO_RESULTS"},
      {"", "simkey", false, kGoogleErrService,
       "INVALID_REQUEST: Invalid request. Missing the 'origin' parameter."},
      {"Paris", "wrongkey", false, kGoogleErrService, "REQUEST_DENIED: The provided API key is invalid."},
      {"overlimit", "simkey", false, kGoogleErrService, "OVER_QUERY_LIMIT: You have exceeded"},
      {"unknown", "simkey", false, kGoogleErrService, "UNKNOWN_ERROR"},
  };
  // NOT_FOUND and ZERO_RESULTS return true with the no-route code; the other statuses return false
  // with the service code. Every message holds the status, the service's text and the host's
  // prefix.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszText);
    // The parameter APIKEY;<key> picks the key that is sent. Only the wrong key produces
    // REQUEST_DENIED.
    auto pMaps = f.Maps(std::string("APIKEY;") + c.pszKey);
    SGoogleRoute r;
    EXPECT_EQ(pMaps->bDirections(c.pszFrom, "Lyon", 0, 0, &r), c.bResult);
    EXPECT_EQ(r.vError.dwErrorCode(), c.dwCode);
    EXPECT_NE(r.vError.sErrorMessage().find(c.pszText), std::string::npos) << r.vError.sErrorMessage();
    EXPECT_NE(r.vError.sErrorMessage().find("Erreur du service Google"), std::string::npos);
    // Any status other than OK leaves the record's points empty.
    EXPECT_TRUE(r.aLabels.empty());
    // The same case through a variant output must give the same result and code.
    CHostVariant v;
    EXPECT_EQ(pMaps->bDirections(c.pszFrom, "Lyon", 0, 0, &v), c.bResult);
    EXPECT_EQ(v.dwErrorCode(), c.dwCode);
  }
}

TEST_F(Maps, OkWithoutRoutesLeavesTheRecordEmpty) {
  // OK with an empty route list returns true with no error and a zeroed record.
  ASSERT_TRUE(bRoute("noroute", "Lyon"));
  EXPECT_TRUE(route.vError.bIsEmpty());
  EXPECT_TRUE(route.aLabels.empty());
  EXPECT_EQ(route.nDistance, 0);
}

// Failures with no usable answer: each a false return and a reason, never a throw.
TEST_F(Maps, NoAnswerOrAnUnreadableOne) {
  struct {
    const char* pszFrom;
    std::uint32_t nMode;
    std::uint32_t dwCode;
    const char* pszText;
  } cases[] = {
      {"Paris", 7, kGoogleErrFailure, "Mode de d\xe9placement 7 inconnu"},
      {"!lie", 0, kGoogleErrService, "illisible"},
      {"!close", 0, kGoogleErrFailure, "n'a pas pu \xeatre joint"},
      {"!flood", 0, kGoogleErrFailure, "n'a pas pu \xeatre joint"},
  };
  // Mode 7 is refused by the client itself. Origins starting with '!' make the simulator fail: an
  // unreadable answer counts as a service error, while the two unreachable cases give the failure
  // code.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszFrom);
    EXPECT_FALSE(bRoute(c.pszFrom, "Lyon", c.nMode));
    EXPECT_EQ(route.vError.dwErrorCode(), c.dwCode);
    EXPECT_NE(route.vError.sErrorMessage().find(c.pszText), std::string::npos)
        << route.vError.sErrorMessage();
  }
  // An unchanged request count shows the refusal happens before anything is sent.
  int nBefore = f.Sim().nCount("directions");
  EXPECT_FALSE(bRoute("Paris", "Lyon", 7));
  EXPECT_EQ(f.Sim().nCount("directions"), nBefore) << "a refused mode is not sent";
}

// The connection's reason reaches the message in the host's code page, not as UTF-8 bytes.
TEST_F(Maps, ReasonIsInTheHostCodePage) {
  EXPECT_FALSE(bRoute("!close", "Lyon"));
  const std::string s = route.vError.sErrorMessage();
  // \xe9 is the Windows-1252 form; the UTF-8 pair \xc3\xa9 must not appear.
  EXPECT_NE(s.find("ferm\xe9"), std::string::npos) << s;
  EXPECT_EQ(s.find("\xc3\xa9"), std::string::npos) << s;
}

TEST_F(Maps, ServerDown) {
  // Port 1 on the loopback address is not expected to have a listener, so the connection fails.
  f.Host().SetSetting("GOOGLE_MAPS_URL", "http://127.0.0.1:1/");
  EXPECT_FALSE(bRoute("Paris", "Lyon"));
  EXPECT_EQ(route.vError.dwErrorCode(), kGoogleErrFailure);
  EXPECT_FALSE(route.vError.sErrorMessage().empty());
}

TEST_F(Maps, RecordAnswersAreCachedVariantsAreNot) {
  auto pMaps = f.Maps();
  SGoogleRoute a, b;
  // Both calls use mode 1 and one client, so the second is answered from the cache.
  ASSERT_TRUE(pMaps->bDirections("Paris", "Lyon", 1, 0, &a));
  ASSERT_TRUE(pMaps->bDirections("Paris", "Lyon", 1, 0, &b));
  EXPECT_EQ(f.Sim().nCount("directions"), 1);
  EXPECT_EQ(a.aLabels, b.aLabels);
  EXPECT_EQ(a.nDistance, b.nDistance);
  // "No route" answers are kept too, with their error.
  ASSERT_TRUE(pMaps->bDirections("ocean", "Lyon", 1, 0, &a));
  ASSERT_TRUE(pMaps->bDirections("ocean", "Lyon", 1, 0, &b));
  EXPECT_EQ(f.Sim().nCount("directions"), 2);
  EXPECT_EQ(b.vError.dwErrorCode(), kGoogleErrNoRoute);
  // Refusals are not.
  pMaps->bDirections("overlimit", "Lyon", 1, 0, &a);
  pMaps->bDirections("overlimit", "Lyon", 1, 0, &b);
  EXPECT_EQ(f.Sim().nCount("directions"), 4);
  // Another mode is another request; a variant request always goes out.
  ASSERT_TRUE(pMaps->bDirections("Paris", "Lyon", 2, 0, &a));
  CHostVariant v;
  ASSERT_TRUE(pMaps->bDirections("Paris", "Lyon", 1, 0, &v));
  ASSERT_TRUE(pMaps->bDirections("Paris", "Lyon", 1, 0, &v));
  // Count trace: 1 after the first pair, 2 after the ocean pair, 4 after both refusals, 5 for mode
  // 2, and 7 after the two variant calls.
  EXPECT_EQ(f.Sim().nCount("directions"), 7);
}

TEST_F(Maps, CacheKeepsAtMostItsCap) {
  // The cap is set before the client is made.
  f.Host().SetSetting("GOOGLE_CACHE_MAX_ENTRIES", "2");
  auto pMaps = f.Maps("APIKEY;simkey");
  // With a cap of 2: A misses, B misses, A hits and becomes the latest used, C misses and drops B
  // (the least recently used), A hits. That makes three requests.
  for (const char* psz : {"A", "B", "A", "C", "A"}) ASSERT_TRUE(pMaps->bDirections(psz, "Z", 0, 0, &route));
  // A stays (used last), B was dropped for C.
  EXPECT_EQ(f.Sim().nCount("directions"), 3);
  // B was dropped, so asking for it again goes out as the fourth request.
  ASSERT_TRUE(pMaps->bDirections("B", "Z", 0, 0, &route));
  EXPECT_EQ(f.Sim().nCount("directions"), 4);
}

}  // namespace
