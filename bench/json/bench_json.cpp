// Parse plus one full traversal (every name and value read) of generated
// Directions-like answers of 1 MB and 50 MB, with CJSON and, side by side,
// RapidJSON and nlohmann::json. Ends with the time ratios of CJSON to each.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iostream>
#include <map>
#include <string>

#include "directions.h"
#include "json/json.h"
#ifdef WS_BENCH_RAPIDJSON
#include <rapidjson/document.h>
#endif
#ifdef WS_BENCH_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace {

// Accumulates what a walk reads so the reads have a use; each walker counts with its own rules,
// and the sums are not compared between parsers.
struct SSum {
  std::size_t nBytes = 0;  // lengths of names and texts
  double d = 0;            // numbers
  std::size_t nOther = 0;  // booleans, nulls
};

// Generates each size once and keeps it for the rest of the run, so generation stays outside every
// timed loop; nMegabytes << 20 turns 50 into 52428800 bytes. std::map nodes do not move, so a
// returned reference stays valid when later sizes are added.
const std::string& Document(std::size_t nMegabytes) {
  static std::map<std::size_t, std::string> docs;
  auto it = docs.find(nMegabytes);
  if (it == docs.end()) it = docs.emplace(nMegabytes, NJsonBench::MakeDirections(nMegabytes << 20)).first;
  return it->second;
}

// The cursor walk a caller of CJSON writes: typed reads, or one host variant per value.
template <bool bVariant>
void WalkCursor(NJSON::CJSON& doc, SSum& sum) {
  // Declared once, outside the loop, so every value is read into the same variant.
  CHostVariant v;
  // A document whose first element cannot be found is left at once with nothing summed.
  if (!doc.bFindElem()) return;
  int nDepth = 0;
  for (;;) {
    sum.nBytes += std::strlen(doc.pszGetName());
    // A container with children is entered and its first child visited next; one with no children,
    // or where entering fails, is treated like a leaf and the walk moves on to its sibling.
    if (doc.dwGetKind() != NJSON::kKindValue) {
      if (doc.nGetChildCount() > 0 && doc.bIntoElem() && doc.bFindElem()) {
        ++nDepth;
        continue;
      }
    } else if (bVariant) {
      doc.GetValue(v);
      // nTag is summed so that the value read into the variant is used.
      sum.nOther += v.nTag();
    } else {
      double d;
      bool b;
      // Tries text first, then a number, then a boolean; anything left counts once in nOther.
      if (doc.pszGetText())
        sum.nBytes += doc.nGetTextLength();
      else if (doc.bGetDouble(d))
        sum.d += d;
      else if (doc.bGetBool(b))
        sum.nOther += b;
      else
        ++sum.nOther;
    }
    // With no further sibling, climbs one level per missing sibling; nDepth counts the levels
    // entered, so reaching 0 without a sibling ends the walk.
    while (!doc.bFindElem()) {
      if (nDepth == 0) return;
      doc.bOutOfElem();
      --nDepth;
    }
  }
}

template <bool bVariant>
void BM_CJSON(benchmark::State& state) {
  const std::string& s = Document(state.range(0));
  std::size_t nNodes = 0;
  for (auto _ : state) {
    NJSON::CJSON doc;
    if (!doc.bParse(s)) state.SkipWithError("parse failed");
    SSum sum;
    WalkCursor<bVariant>(doc, sum);
    benchmark::DoNotOptimize(sum);
    // The node count of the last parse is reported as the nodes counter.
    nNodes = doc.tree().aNodes.size();
  }
  state.counters["nodes"] = static_cast<double>(nNodes);
  // Bytes are input size times iterations, so the throughput column compares directly across
  // parsers.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}

#ifdef WS_BENCH_RAPIDJSON
// Recursive walk over the parsed DOM; object member names count toward nBytes like CJSON's element
// names.
void WalkRapid(const rapidjson::Value& v, SSum& sum) {
  switch (v.GetType()) {
    case rapidjson::kObjectType:
      for (const auto& m : v.GetObject()) {
        sum.nBytes += m.name.GetStringLength();
        WalkRapid(m.value, sum);
      }
      break;
    case rapidjson::kArrayType:
      for (const auto& e : v.GetArray()) WalkRapid(e, sum);
      break;
    case rapidjson::kStringType:
      sum.nBytes += v.GetStringLength();
      break;
    case rapidjson::kNumberType:
      sum.d += v.GetDouble();
      break;
    case rapidjson::kTrueType:
      ++sum.nOther;
      break;
    // false and null add nothing here.
    default:
      break;
  }
}

void BM_RapidJSON(benchmark::State& state) {
  const std::string& s = Document(state.range(0));
  for (auto _ : state) {
    rapidjson::Document doc;
    if (doc.Parse(s.c_str(), s.size()).HasParseError()) state.SkipWithError("parse failed");
    SSum sum;
    WalkRapid(doc, sum);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
#endif

#ifdef WS_BENCH_NLOHMANN
void WalkNlohmann(const nlohmann::json& j, SSum& sum) {
  switch (j.type()) {
    case nlohmann::json::value_t::object:
      for (auto it = j.begin(); it != j.end(); ++it) {
        sum.nBytes += it.key().size();
        WalkNlohmann(it.value(), sum);
      }
      break;
    case nlohmann::json::value_t::array:
      for (const auto& e : j) WalkNlohmann(e, sum);
      break;
    case nlohmann::json::value_t::string:
      sum.nBytes += j.get_ref<const std::string&>().size();
      break;
    case nlohmann::json::value_t::boolean:
      sum.nOther += j.get<bool>();
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      sum.d += j.get<double>();
      break;
    default:
      break;
  }
}

void BM_Nlohmann(benchmark::State& state) {
  const std::string& s = Document(state.range(0));
  for (auto _ : state) {
    // Passing false turns off exceptions, so a failed parse gives a discarded value, checked on
    // the next line.
    nlohmann::json doc = nlohmann::json::parse(s, nullptr, false);
    if (doc.is_discarded()) state.SkipWithError("parse failed");
    SSum sum;
    WalkNlohmann(doc, sum);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
#endif

// Keeps each run's time per iteration so that the ratios can be printed last.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keys are full run names such as parse_walk/cjson_typed/1, the registered name plus its
  // argument, which is what Time rebuilds.
  void ReportRuns(const std::vector<Run>& runs) override {
    // One figure per benchmark: its median when repeated, else its only run.
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool bMedian = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      // GetAdjustedCPUTime is in each run's display unit; every run is registered in milliseconds,
      // so the ratios are unit-free.
      if (bMedian || r.run_type == Run::RT_Iteration) m_times[r.run_name.str()] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const char* pszSize : {"1", "50"}) {
      for (const char* pszOurs : {"cjson_typed", "cjson_variant"}) {
        double dOurs = Time(pszOurs, pszSize);
        for (const char* pszPeer : {"rapidjson", "nlohmann"}) {
          double dPeer = Time(pszPeer, pszSize);
          // A zero time marks a missing run, because its parser was not compiled in or it failed,
          // and its ratio is skipped; 12 ms over 8 ms prints 1.50.
          if (dOurs > 0 && dPeer > 0)
            std::printf("%2s MB  %-14s / %-10s = %.2f\n", pszSize, pszOurs, pszPeer, dOurs / dPeer);
        }
      }
    }
  }

 private:
  double Time(const char* pszName, const char* pszSize) const {
    auto it = m_times.find(std::string("parse_walk/") + pszName + "/" + pszSize);
    // 0 stands for no recorded run.
    return it == m_times.end() ? 0 : it->second;
  }
  std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  // Both sizes are registered for every parser before Initialize, so command-line filters can
  // select among them; the argument becomes the size suffix of each run name.
  for (long nMegabytes : {1, 50}) {
    benchmark::RegisterBenchmark("parse_walk/cjson_typed", BM_CJSON<false>)
        ->Arg(nMegabytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("parse_walk/cjson_variant", BM_CJSON<true>)
        ->Arg(nMegabytes)
        ->Unit(benchmark::kMillisecond);
#ifdef WS_BENCH_RAPIDJSON
    benchmark::RegisterBenchmark("parse_walk/rapidjson", BM_RapidJSON)
        ->Arg(nMegabytes)
        ->Unit(benchmark::kMillisecond);
#endif
#ifdef WS_BENCH_NLOHMANN
    benchmark::RegisterBenchmark("parse_walk/nlohmann", BM_Nlohmann)
        ->Arg(nMegabytes)
        ->Unit(benchmark::kMillisecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  // The ratios come only after all runs, once the reporter holds every time.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nCPU time ratios (below 1: CJSON is faster):\n");
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
