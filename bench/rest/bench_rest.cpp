// Requests per second and body throughput of N sequential GETs, each on a
// fresh connection, plain and TLS, from nginx on loopback: through the
// generic web service client (IClientWebService: request building, the
// HTTP transport, answer access) next to libcurl. Both verify the server
// certificate; libcurl's TLS session cache is off, since the client makes a
// full handshake on every exchange. Ends with the ratios of libcurl's time
// to ours (at least 1: ours is at least as fast).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "crypto/certstore.h"
#include "tests/support/tlspeers.h"
#include "webservice/wsfactory.h"

namespace {

struct SPeer {
  NTestSupport::CTempFolder dir;
  NTestSupport::CNginx nginx;
  bool bOk = false;
};

SPeer& Peer() {
  static SPeer* p = [] {
    auto* peer = new SPeer;
    std::string sError, sDir = peer->dir.sPath();
    std::string sBody(10u << 20, 'b');
    peer->bOk =
        NTestSupport::bMakeTestCertificates(sDir, sError) && mkdir((sDir + "/www").c_str(), 0700) == 0 &&
        NTestSupport::bWriteFile(sDir + "/www/1k", sBody.substr(0, 1024)) &&
        NTestSupport::bWriteFile(sDir + "/www/10m", sBody) &&
        peer->nginx.bStart(sDir,
                           "  server { listen 127.0.0.1:{PORT0}; root {DIR}/www; }\n"
                           "  server { listen 127.0.0.1:{PORT1} ssl; root {DIR}/www;\n"
                           "    ssl_protocols TLSv1.2 TLSv1.3;\n"
                           "    ssl_certificate {DIR}/server.pem; ssl_certificate_key {DIR}/server.key; }\n",
                           2, sError);
    if (!peer->bOk) std::fprintf(stderr, "peer set-up failed: %s\n", sError.c_str());
    NCrypto::CCertStore::SetExtraCaFile(sDir + "/ca.pem");
    return peer;
  }();
  return *p;
}

const char* PathFor(std::int64_t nSize) { return nSize > 1024 ? "10m" : "1k"; }

void BM_Client(benchmark::State& state) {
  SPeer& peer = Peer();
  const bool bTls = state.range(0) != 0;
  const std::string sServer = "127.0.0.1:" + std::to_string(peer.nginx.nPort(bTls ? 1 : 0));
  // One client for the run, as a host keeps one: each bExecute connects anew.
  IClientWebService* p = NWebService::pCreateRestClient(nullptr, 2, bTls);
  p->nAddRef();
  p->bSetServer(sServer.c_str(), 0, bTls);
  const auto nSize = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    if (!p->bExecute("", PathFor(state.range(1)), TWSParameters{}) ||
        p->pGetAnswerBody()->abBytes().size() != nSize) {
      state.SkipWithError(p->pszGetLastError());
      break;
    }
    benchmark::DoNotOptimize(p->pGetAnswerBody()->abBytes().data());
  }
  p->nRelease();
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(1));
}

std::size_t Append(char* p, std::size_t nSize, std::size_t nCount, void* pOut) {
  static_cast<std::string*>(pOut)->append(p, nSize * nCount);
  return nSize * nCount;
}

void BM_Curl(benchmark::State& state) {
  SPeer& peer = Peer();
  const bool bTls = state.range(0) != 0;
  const std::string sUrl = std::string(bTls ? "https" : "http") +
                           "://127.0.0.1:" + std::to_string(peer.nginx.nPort(bTls ? 1 : 0)) + "/" +
                           PathFor(state.range(1));
  const std::string sCa = peer.dir / "ca.pem";
  CURL* pCurl = curl_easy_init();
  std::string sBody;
  curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
  curl_easy_setopt(pCurl, CURLOPT_CAINFO, sCa.c_str());
  curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(pCurl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, Append);
  curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &sBody);
  for (auto _ : state) {
    sBody.clear();
    if (curl_easy_perform(pCurl) != CURLE_OK) {
      state.SkipWithError("curl failed");
      break;
    }
    benchmark::DoNotOptimize(sBody.data());
  }
  curl_easy_cleanup(pCurl);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(1));
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tls", "bytes"});
  for (int nTls : {0, 1})
    for (std::int64_t nSize : {std::int64_t{1024}, std::int64_t{10} << 20}) b->Args({nTls, nSize});
  b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Client)->Apply(Sizes);
BENCHMARK(BM_Curl)->Apply(Sizes);

// Keeps each run's CPU and real time per iteration (the median when
// repeated) so that the ratios can be printed last.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool bMedian = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (bMedian || r.run_type == Run::RT_Iteration)
        m_times[r.run_name.str()] = {r.GetAdjustedCPUTime(), r.GetAdjustedRealTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    std::printf("\nlibcurl time / client time (>= 1: the client at least as fast)\n%-24s %6s  %6s\n", "",
                "cpu", "real");
    for (const char* pszArgs :
         {"tls:0/bytes:1024", "tls:0/bytes:10485760", "tls:1/bytes:1024", "tls:1/bytes:10485760"}) {
      auto itCurl = m_times.find(std::string("BM_Curl/") + pszArgs + "/real_time");
      auto it = m_times.find(std::string("BM_Client/") + pszArgs + "/real_time");
      if (itCurl == m_times.end() || it == m_times.end()) continue;
      std::printf("%-24s %6.2f  %6.2f\n", pszArgs, itCurl->second.first / it->second.first,
                  itCurl->second.second / it->second.second);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> m_times;
};

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  Peer().nginx.Stop();
  curl_global_cleanup();
  return 0;
}
