// The client against a server that floods, stalls, trickles or closes: every
// request ends within its time-out with the answer's size bounded, and a
// request that failed is never sent a second time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "rest/restclient.h"
#include "tests/support/childprocess.h"

namespace fs = std::filesystem;
using NTestSupport::CChildServer;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kPeer = std::string(WS_SOURCE_DIR) + "/tests/support/hostile_http.py";

struct SPeer {
  CChildServer server;
  fs::path log = fs::temp_directory_path() / ("ws-hostile-" + std::to_string(getpid()) + ".log");
  SPeer() {
    fs::remove(log);
    bool bUp =
        server.bStart({NTestSupport::PythonPath(), kPeer, "--log", log.string(), "--flood-seconds", "20"});
    EXPECT_TRUE(bUp);
  }
  ~SPeer() {
    server.Stop();
    std::error_code ec;
    fs::remove(log, ec);
  }
  std::string Url(const char* pszPath) const {
    return "http://127.0.0.1:" + std::to_string(server.nPort()) + pszPath;
  }
  // How many requests with exactly this body reached the server.
  int nArrivals(const std::string& sBody) const {
    std::ifstream f(log);
    int n = 0;
    for (std::string sLine; std::getline(f, sLine);) n += sLine == sBody;
    return n;
  }
};

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

TEST(RestHostile, EveryMisbehaviourEndsInTimeWithBoundedSize) {
  SPeer peer;
  struct SCase {
    const char* pszPath;
    NRest::ERestStage eStage;
    const char* pszWhy;
  } aCases[] = {
      {"/flood-chunked", NRest::ERestStage::kBody, "limite"},
      {"/flood-length", NRest::ERestStage::kBody, "limite"},
      {"/flood-header", NRest::ERestStage::kResponse, "en-tête"},
      {"/trickle", NRest::ERestStage::kBody, "délai"},
      {"/stall", NRest::ERestStage::kResponse, "délai"},
      {"/close", NRest::ERestStage::kResponse, "fermée"},
      {"/garbage", NRest::ERestStage::kResponse, "mal formée"},
  };
  for (const SCase& c : aCases) {
    SCOPED_TRACE(c.pszPath);
    NRest::SRestOptions options;
    options.timeout = std::chrono::milliseconds(1500);
    options.nMaxBodyBytes = 1 << 20;
    NRest::SRestResponse r;
    auto t0 = Clock::now();
    EXPECT_FALSE(NRest::bSend("POST", peer.Url(c.pszPath), "x", "text/xml", options, r));
    // The time-out is the whole exchange's, however the bytes keep coming.
    EXPECT_LT(Seconds(t0), 3.0);
    EXPECT_EQ(r.eFailedStage, c.eStage) << r.sError;
    EXPECT_NE(r.sError.find(c.pszWhy), std::string::npos) << r.sError;
    EXPECT_TRUE(r.sBody.empty());
  }
}

TEST(RestHostile, AFailedRequestIsNeverSentAgain) {
  SPeer peer;
  NRest::ResetClients();
  NRest::SRestOptions options;
  options.timeout = std::chrono::milliseconds(800);
  NRest::SRestResponse r;
  // A kept connection first, then requests that fail on it in each way.
  for (const char* pszPath : {"/stall", "/close", "/garbage"}) {
    SCOPED_TRACE(pszPath);
    ASSERT_TRUE(NRest::bSend("POST", peer.Url("/ok"), "warm-up", "text/xml", options, r)) << r.sError;
    const std::string sNonce = std::string("signed request ") + pszPath;
    EXPECT_FALSE(NRest::bSend("POST", peer.Url(pszPath), sNonce, "text/xml", options, r));
    // Time for a repeated request to arrive, were one sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(peer.nArrivals(sNonce), 1);
  }
  // The connection that failed is not kept: the next request gets through.
  ASSERT_TRUE(NRest::bSend("POST", peer.Url("/ok"), "after", "text/xml", options, r)) << r.sError;
  EXPECT_EQ(r.sBody, "ok");
}

TEST(RestHostile, KeptConnectionClosedByTheServerIsNotUsed) {
  SPeer peer;
  NRest::ResetClients();
  NRest::SRestOptions options;
  options.timeout = std::chrono::milliseconds(2000);
  NRest::SRestResponse r;
  ASSERT_TRUE(NRest::bSend("POST", peer.Url("/ok"), "one", "text/xml", options, r)) << r.sError;
  ASSERT_TRUE(NRest::bSend("POST", peer.Url("/ok"), "two", "text/xml", options, r)) << r.sError;
  EXPECT_EQ(peer.nArrivals("two"), 1);
  // The server goes away and comes back on another port: the kept
  // connection to the old one is dropped, not written to.
  peer.server.Stop();
  EXPECT_FALSE(NRest::bSend("POST", peer.Url("/ok"), "three", "text/xml", options, r));
  EXPECT_EQ(r.eFailedStage, NRest::ERestStage::kSend) << r.sError;
}

TEST(RestHostile, BadHeadersAndUrlsAreRefusedBeforeSending) {
  NRest::SRestOptions options;
  options.aHeaders = {{"X-Injected", "a\r\nX-Other: b"}};
  NRest::SRestResponse r;
  EXPECT_FALSE(NRest::bSend("POST", "http://127.0.0.1:9/x", "b", "text/xml", options, r));
  EXPECT_EQ(r.eFailedStage, NRest::ERestStage::kSend);
  EXPECT_NE(r.sError.find("en-tête"), std::string::npos) << r.sError;
  for (const char* pszUrl : {"ftp://127.0.0.1/x", "http:///nohost", "::not a url::"}) {
    EXPECT_FALSE(NRest::bSend("GET", pszUrl, "", "", {}, r)) << pszUrl;
    EXPECT_EQ(r.eFailedStage, NRest::ERestStage::kSend) << pszUrl;
  }
  EXPECT_FALSE(NRest::bSend("GE T", "http://127.0.0.1:9/x", "", "", {}, r));
}
