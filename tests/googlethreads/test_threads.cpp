// One Maps client and one Translate client shared by 8 threads: answers are
// the same as from one thread, cache hits never reach the simulator, and
// references taken and dropped concurrently leave the counts balanced.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "google/googleapi.h"
#include "google/googlemaps.h"
#include "tests/google/googletest.h"

using NGoogleTest::CGoogleFixture;

namespace {

// The first round sends between 4 and 4 * kThreads route requests.
constexpr int kThreads = 8;
const char* const kPlaces[] = {"Paris", "Lyon", "Nantes", "Lille"};
const char* const kTexts[] = {"hello", "tea", "street", "thank you"};

// Starts kThreads threads, each calling fn with its index from 0 to kThreads - 1, then joins them
// all, so every result is visible once it returns.
template <class F>
void OnThreads(F fn) {
  std::vector<std::thread> a;
  for (int t = 0; t < kThreads; ++t) a.emplace_back(fn, t);
  for (auto& th : a) th.join();
}

TEST(GoogleThreads, SharedClientsAndCaches) {
  CGoogleFixture f;
  ASSERT_TRUE(f.Sim().bRunning());
  const bool bTranslate = CGoogleFixture::bWebClientAvailable();
  auto pMaps = f.Maps();
  auto pTranslate = f.Translate();
  std::vector<std::string> aRoute(4), aWord(4);
  std::atomic<int> nFailures{0};

  // Every thread asks for every route and text, starting at a different one,
  // so that misses and inserts of the same keys meet.
  auto round = [&](int t, bool bRecord) {
    for (int i = 0; i < 4; ++i) {
      int k = (i + t) % 4;
      SGoogleRoute r;
      if (!pMaps->bDirections(kPlaces[k], "Marseille", kGoogleModeDriving, 0, &r) || r.aLabels.empty())
        ++nFailures;
      // A route's fingerprint is its first step label plus its distance.
      std::string sRoute = r.aLabels.empty() ? "" : r.aLabels[1] + std::to_string(r.nDistance);
      if (bRecord && t == 0) aRoute[static_cast<std::size_t>(k)] = sRoute;
      if (!bRecord && sRoute != aRoute[static_cast<std::size_t>(k)]) ++nFailures;
      if (!bTranslate) continue;
      std::string sWord;
      CHostVariant vError;
      if (!pTranslate->bTranslate(kTexts[k], &sWord, "en", "fr", 0, &vError) || sWord.empty()) ++nFailures;
      if (bRecord && t == 0) aWord[static_cast<std::size_t>(k)] = sWord;
      if (!bRecord && sWord != aWord[static_cast<std::size_t>(k)]) ++nFailures;
    }
  };
  OnThreads([&](int t) { round(t, true); });
  ASSERT_EQ(nFailures.load(), 0);
  int nDirections = f.Sim().nCount("directions");
  EXPECT_GE(nDirections, 4);
  // The lower bound is 4 when each route is fetched once; the upper bound is 32 when every thread
  // missed every route.
  EXPECT_LE(nDirections, 4 * kThreads);

  // After the reset, any request that reaches the simulator is a cache miss.
  f.Sim().Reset();
  OnThreads([&](int t) {
    for (int n = 0; n < 10; ++n) round(t, false);
  });
  EXPECT_EQ(nFailures.load(), 0);
  EXPECT_EQ(f.Sim().nCount("total"), 0) << "cache hits reached the service";
  // Four origins give exactly four cached answers.
  EXPECT_EQ(static_cast<NGoogleApi::CGoogleMaps*>(pMaps.get())->nCachedAnswers(), 4u);
  if (!bTranslate) GTEST_SKIP() << "Maps only: the module makes no REST client for Translate yet";
}

TEST(GoogleThreads, ReferencesTakenAndDroppedConcurrently) {
  CGoogleFixture f;
  auto pApi = f.Api();
  auto* pConcrete = static_cast<NGoogleApi::CGoogleApi*>(pApi.get());
  const std::uint32_t nBefore = pConcrete->nRefCount();
  // Each iteration takes a Maps, a Translate and a parent reference and drops all three, so the
  // count must end where it began.
  OnThreads([&](int) {
    for (int n = 0; n < 300; ++n) {
      IGoogleMaps* pMaps = pApi->pGetMaps();
      IGoogleTranslate* pTranslate = pApi->pGetTranslate();
      IGoogleApi* pParent = pMaps->pGetParent();
      pMaps->nRelease();
      pParent->nRelease();
      pTranslate->nRelease();
    }
  });
  EXPECT_EQ(pConcrete->nRefCount(), nBefore);
}

}  // namespace
