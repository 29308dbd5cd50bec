// Requests per second and body throughput of one GET per fresh connection,
// plain and TLS, from nginx on loopback: our socket (and TLS channel) next to
// libcurl. Both verify the server certificate; libcurl's TLS session cache
// is off, since our channel makes a full handshake each time. BM_Ours frames
// the answer with a bare length check; BM_OursHttp is the module's whole
// path: the request written by CHTTPRequest, the answer received with its
// completeness check and parsed by CHTTPAnswer. Ends with the ratios of
// libcurl's time to ours (above 1: we are faster). Our channel offers
// AES-128-GCM first; libcurl keeps OpenSSL's order (AES-256-GCM first), and
// BM_CurlSameSuites gives it ours, to compare the code alone.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/certstore.h"
#include "http/httpanswer.h"
#include "http/httprequest.h"
#include "net/socketconnect.h"
#include "net/tlschannel.h"
#include "tests/support/tlspeers.h"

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

const char* PathFor(std::int64_t nSize) { return nSize > 1024 ? "/10m" : "/1k"; }

int nComplete(const char* p, std::size_t n, std::size_t& nExpected, bool) {
  std::string_view s(p, n);
  std::size_t nHead = s.find("\r\n\r\n");
  if (nHead == std::string_view::npos) return 0;
  std::size_t nAt = s.substr(0, nHead).find("Content-Length:");
  if (nAt == std::string_view::npos) return -1;
  nExpected = nHead + 4 + std::strtoull(p + nAt + 15, nullptr, 10);
  return n >= nExpected ? 1 : 0;
}

void BM_Ours(benchmark::State& state) {
  SPeer& peer = Peer();
  const bool bTls = state.range(0) != 0;
  const int nPort = peer.nginx.nPort(bTls ? 1 : 0);
  const std::string sRequest = std::string("GET ") + PathFor(state.range(1)) +
                               " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: bench\r\nAccept: */*\r\n\r\n";
  std::string sAnswer;
  for (auto _ : state) {
    NNetDialogue::CSocketConnect s;
    if (bTls) s.AttachTLS(std::make_unique<NNetDialogue::CTLSChannel>(s));
    if (!s.bConnecter("127.0.0.1", static_cast<std::uint32_t>(nPort)) ||
        s.dwSendValue(sRequest) != NNetDialogue::kIoSuccess ||
        s.dwReceiveValue(sAnswer, nComplete) != NNetDialogue::kIoSuccess) {
      state.SkipWithError("exchange failed");
      break;
    }
    s.bGracefullShutdown();
    benchmark::DoNotOptimize(sAnswer.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(1));
}

// What each request of the module costs besides the bytes: writing the
// request, checking completeness as the bytes arrive, parsing the answer
// (a large byte body goes straight into the answer's content).
void BM_OursHttp(benchmark::State& state) {
  SPeer& peer = Peer();
  const bool bTls = state.range(0) != 0;
  const auto nPort = static_cast<std::uint32_t>(peer.nginx.nPort(bTls ? 1 : 0));
  // The answer and the receive buffer live across requests, as libcurl's
  // handle and body string do below (and as a client object keeps its answer).
  std::string sRequest, sAnswer;
  NHTTP::CHTTPAnswer answer;
  for (auto _ : state) {
    NHTTP::CHTTPRequest request(NHTTP::kMimeOctetStream, NHTTP::kMethodGet, PathFor(state.range(1)));
    request.SetServer("127.0.0.1", nPort, bTls);
    request.SetHeader(NHTTP::kHdrUserAgent, "bench");
    request.SetHeader(NHTTP::kHdrAccept, "*/*");
    answer.SetRequestMethod(request.nMethod());
    NNetDialogue::CSocketConnect s;
    if (bTls) s.AttachTLS(std::make_unique<NNetDialogue::CTLSChannel>(s));
    if (request.nWrite(CHostVariant(), sRequest) != 0 || !s.bConnecter("127.0.0.1", nPort) ||
        s.dwSendValue(sRequest) != NNetDialogue::kIoSuccess ||
        answer.dwReceiveFrom(s, sAnswer) != NNetDialogue::kIoSuccess || answer.dwError() != 0 ||
        answer.nStatusCode() != 200 ||
        answer.vContent().abBytes().size() != static_cast<std::size_t>(state.range(1))) {
      state.SkipWithError("exchange failed");
      break;
    }
    s.bGracefullShutdown();
    benchmark::DoNotOptimize(answer.vContent().abBytes().data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(1));
}

std::size_t Append(char* p, std::size_t nSize, std::size_t nCount, void* pOut) {
  static_cast<std::string*>(pOut)->append(p, nSize * nCount);
  return nSize * nCount;
}

void RunCurl(benchmark::State& state, const char* pszTls13Suites) {
  SPeer& peer = Peer();
  const bool bTls = state.range(0) != 0;
  const std::string sUrl = std::string(bTls ? "https" : "http") +
                           "://127.0.0.1:" + std::to_string(peer.nginx.nPort(bTls ? 1 : 0)) +
                           PathFor(state.range(1));
  const std::string sCa = peer.dir / "ca.pem";
  CURL* pCurl = curl_easy_init();
  std::string sBody;
  curl_easy_setopt(pCurl, CURLOPT_URL, sUrl.c_str());
  curl_easy_setopt(pCurl, CURLOPT_CAINFO, sCa.c_str());
  curl_easy_setopt(pCurl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(pCurl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(pCurl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
  if (pszTls13Suites) curl_easy_setopt(pCurl, CURLOPT_TLS13_CIPHERS, pszTls13Suites);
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

void BM_Curl(benchmark::State& state) { RunCurl(state, nullptr); }

void BM_CurlSameSuites(benchmark::State& state) {
  RunCurl(state, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"tls", "bytes"});
  for (int nTls : {0, 1}) {
    for (std::int64_t nSize : {std::int64_t{1024}, std::int64_t{10} << 20}) b->Args({nTls, nSize});
  }
  b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Ours)->Apply(Sizes);
BENCHMARK(BM_OursHttp)->Apply(Sizes);
BENCHMARK(BM_Curl)->Apply(Sizes);
BENCHMARK(BM_CurlSameSuites)
    ->ArgNames({"tls", "bytes"})
    ->Args({1, 1024})
    ->Args({1, std::int64_t{10} << 20})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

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
  // libcurl's time over ours: the ratio of our requests per second (and
  // MB/s, the bytes being the same) to libcurl's.
  void PrintRatios() const {
    std::printf("\nlibcurl time / our time (>= 1: ours at least as fast)\n%-54s %6s  %6s\n", "", "cpu",
                "real");
    for (const char* pszArgs :
         {"tls:0/bytes:1024", "tls:0/bytes:10485760", "tls:1/bytes:1024", "tls:1/bytes:10485760"}) {
      for (const char* pszCurl : {"BM_Curl", "BM_CurlSameSuites"}) {
        auto itCurl = m_times.find(std::string(pszCurl) + "/" + pszArgs + "/real_time");
        if (itCurl == m_times.end()) continue;
        for (const char* pszOurs : {"BM_Ours", "BM_OursHttp"}) {
          auto it = m_times.find(std::string(pszOurs) + "/" + pszArgs + "/real_time");
          if (it == m_times.end()) continue;
          std::printf("%-12s %-22s %-18s %6.2f  %6.2f\n", pszOurs, pszArgs, pszCurl,
                      itCurl->second.first / it->second.first, itCurl->second.second / it->second.second);
        }
      }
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
