#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "rest/restclient.h"
#include "tests/support/childprocess.h"

namespace fs = std::filesystem;
using NTestSupport::CChildServer;

namespace {
const std::string kServer = std::string(WS_SOURCE_DIR) + "/tests/rest/echo_server.py";

std::string Url(int nPort, const char* pszPath, const char* pszScheme = "http") {
  return std::string(pszScheme) + "://127.0.0.1:" + std::to_string(nPort) + pszPath;
}

// A CA and a server certificate for 127.0.0.1 made with the openssl tool.
struct STestPki {
  fs::path dir;
  bool bMake() {
    dir = fs::temp_directory_path() / ("ws-rest-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string d = dir.string();
    std::string cmd =
        "cd " + d +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
        "-subj /CN=TestCA 2>/dev/null"
        " && openssl req -newkey rsa:2048 -nodes -keyout srv.key -out srv.csr -subj /CN=127.0.0.1 "
        "2>/dev/null"
        " && printf 'subjectAltName=IP:127.0.0.1\\n' > ext.cnf"
        " && openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem "
        "-days 2 -extfile ext.cnf 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
  }
  ~STestPki() {
    // The error_code overload keeps removal from throwing in the destructor. An empty dir means
    // bMake never ran.
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};
}  // namespace

TEST(RestClient, PostEchoesBodyAndReportsStatusAndHeaders) {
  CChildServer server;
  ASSERT_TRUE(server.bStart({NTestSupport::PythonPath(), kServer}));
  NRest::SRestResponse r;
  ASSERT_TRUE(NRest::bSend("POST", Url(server.nPort(), "/echo"), "<a>é</a>", "text/xml", {}, r)) << r.sError;
  EXPECT_EQ(r.nStatus, 200);
  EXPECT_EQ(r.sBody, "<a>é</a>");
  // The echo server is expected to send the request's content type back as X-Request-Type.
  EXPECT_NE(r.sHead.find("X-Request-Type: text/xml"), std::string::npos);

  // A 500 answer still counts as a finished exchange: bSend returns true and reports the status
  // and body.
  ASSERT_TRUE(NRest::bSend("POST", Url(server.nPort(), "/status/500"), "x", "text/xml", {}, r));
  EXPECT_EQ(r.nStatus, 500);
  EXPECT_EQ(r.sBody, "failure body");
  EXPECT_EQ(r.sHead.rfind("HTTP/1.1 500 ", 0), 0u);
}

TEST(RestClient, FailuresComeBackAsStagesNotExceptions) {
  CChildServer server;
  ASSERT_TRUE(server.bStart({NTestSupport::PythonPath(), kServer}));
  NRest::SRestResponse r;
  EXPECT_FALSE(NRest::bSend("POST", Url(server.nPort(), "/close"), "x", "text/xml", {}, r));
  EXPECT_NE(r.eFailedStage, NRest::ERestStage::kNone);
  EXPECT_FALSE(r.sError.empty());

  NRest::SRestOptions quick;
  quick.timeout = std::chrono::milliseconds(500);
  EXPECT_FALSE(NRest::bSend("POST", Url(server.nPort(), "/slow"), "x", "text/xml", quick, r));
  EXPECT_NE(r.eFailedStage, NRest::ERestStage::kNone);

  // An unparsable URL fails at kSend, before any connection is made.
  EXPECT_FALSE(NRest::bSend("POST", "not a url at all", "x", "text/xml", {}, r));
  EXPECT_EQ(r.eFailedStage, NRest::ERestStage::kSend);
}

TEST(RestClient, TlsTrustsOnlyTheSystemBundleAndTheExtraCaFile) {
  STestPki pki;
  ASSERT_TRUE(pki.bMake());
  CChildServer server;
  ASSERT_TRUE(server.bStart({NTestSupport::PythonPath(), kServer, "--cert", (pki.dir / "srv.pem").string(),
                             "--key", (pki.dir / "srv.key").string()}));
  NRest::SRestResponse r;
  // Unknown issuer: refused.
  EXPECT_FALSE(NRest::bSend("POST", Url(server.nPort(), "/echo", "https"), "x", "text/xml", {}, r));

  NRest::SRestOptions trusted;
  trusted.sExtraCaFile = (pki.dir / "ca.pem").string();
  ASSERT_TRUE(NRest::bSend("POST", Url(server.nPort(), "/echo", "https"), "secure", "text/xml", trusted, r))
      << r.sError;
  EXPECT_EQ(r.sBody, "secure");
  NRest::ResetClients();
}

// The body is taken over whole once it is in: empty, one byte, several
// megabytes (many reads on the SDK's side), and past the allowed size.
TEST(RestClient, BodiesComeBackWholeWithinTheAllowedSize) {
  CChildServer server;
  ASSERT_TRUE(server.bStart({NTestSupport::PythonPath(), kServer}));
  std::string sLarge(5u << 20, '\0');
  // Each byte is the low byte of (i*131) ^ (i>>9). For example, i=1 gives 131 and i=2 gives 262,
  // stored as 6.
  for (std::size_t i = 0; i < sLarge.size(); ++i) sLarge[i] = static_cast<char>((i * 131) ^ (i >> 9));
  struct {
    std::string sBody;
    std::size_t nMax;
    bool bOk;
    const char* pszWhy;
  } aCases[] = {
      {"", 100, true, "empty"},
      {"x", 1, true, "one byte, at the limit"},
      {sLarge, std::size_t(1) << 30, true, "5 MiB of every byte value"},
      {std::string(101, 'y'), 100, false, "one byte past the limit"},
  };
  for (auto& c : aCases) {
    NRest::SRestOptions options;
    options.nMaxBodyBytes = c.nMax;
    NRest::SRestResponse r;
    EXPECT_EQ(
        NRest::bSend("POST", Url(server.nPort(), "/echo"), c.sBody, "application/octet-stream", options, r),
        c.bOk)
        << c.pszWhy << ": " << r.sError;
    if (c.bOk) {
      EXPECT_EQ(r.nStatus, 200) << c.pszWhy;
      // The plain == comparison means a mismatch prints the two sizes rather than megabytes of
      // data.
      EXPECT_TRUE(r.sBody == c.sBody)
          << c.pszWhy << ": " << r.sBody.size() << " of " << c.sBody.size() << " bytes";
    } else {
      EXPECT_EQ(r.eFailedStage, NRest::ERestStage::kBody) << c.pszWhy;
    }
  }
}
