// The bounded answer cache of the Maps client: a hit copies a decoded route
// under the shared lock, so hits from several threads should scale; an
// insert into a full cache scans for the entry to drop.
#include <benchmark/benchmark.h>

#include <string>

#include "google/boundedcache.h"
#include "webservice/google.h"

namespace {

using TCache = NGoogleApi::CBoundedCache<SGoogleRoute>;

// A route of one leg with 12 steps, about the size of a city trip.
SGoogleRoute SampleRoute() {
  SGoogleRoute r;
  for (int i = 0; i < 14; ++i) {
    r.aLabels.push_back("Tourner \xe0 <b>droite</b> sur <b>Rue de la R\xe9publique</b>");
    r.aDurations.push_back(60 + i);
    r.aDistances.push_back(400 + i);
    r.aModes.push_back(1);
    r.aPositions.emplace_back(45.76 + i * 0.001, 4.83 + i * 0.001);
  }
  r.aLegs.push_back({"Paris", "Lyon", 1597, 0, 20763});
  return r;
}

std::string sKey(int i) {
  return "maps/api/directions/json?origin=Place%20" + std::to_string(i) +
         "&destination=Lyon&language=fr&key=k";
}

TCache& SharedCache() {
  static TCache* p = [] {
    auto* c = new TCache({1000, std::chrono::seconds(3600)});
    SGoogleRoute r = SampleRoute();
    for (int i = 0; i < 1000; ++i) c->Insert(sKey(i), r);
    return c;
  }();
  return *p;
}

void BM_CacheHit(benchmark::State& state) {
  TCache& cache = SharedCache();
  std::string key = sKey(state.thread_index() * 97 % 1000);
  for (auto _ : state) benchmark::DoNotOptimize(cache.oFind(key));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheHit)->ThreadRange(1, 8)->UseRealTime();

void BM_CacheInsertAtCap(benchmark::State& state) {
  TCache cache({static_cast<std::size_t>(state.range(0)), std::chrono::seconds(3600)});
  SGoogleRoute r = SampleRoute();
  int i = 0;
  for (auto _ : state) cache.Insert(sKey(i++), r);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheInsertAtCap)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
