// Shared pieces of the transport tests: Apache and lighttpd with the test
// certificates, started once for the whole program and stopped at exit, and
// a fixture with a stand-in host (French messages, settings).
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scopedhost.h"
#include "transport/httptransport.h"

namespace NTransportTest {

// Apache's ports, in the order of its sites.
enum EApache {
  kMain,   // plain: /cgi/echo, /basic/echo, /digest/echo, redirects, /big.bin, /old/echo
  kOther,  // plain, another origin with the same content
  kTls,    // certificate for localhost and 127.0.0.1 from the trusted test CA
  kExpired,
  kWrongHost,
  kUntrusted,
  kClientCert,  // asks for a client certificate of the client CA
  kTls12Only,
  kClientChain,  // trusts only the client root CA, verifies chains two deep
  kApacheCount
};

class CWebPeers {
 public:
  static int nApache(EApache e);
  static int nLighttpd();                              // Digest (MD5, qop auth) on /digest/
  static std::string sFile(const std::string& sName);  // in the peers' data folder
};

inline constexpr const char* kUser = "alice";
inline constexpr const char* kPassword = "wonder:land";
inline constexpr const char* kDigestRealm = "digest area";

class CTransportTest : public ::testing::Test {
 protected:
  CTransportTest() : transport(host.pHostObject()) { transport.Socket().SetIoTimeout(10000); }

  // A request for a URL (GET unless told).
  static NHTTP::CHTTPRequest Request(const std::string& sUrl, std::uint32_t nMethod = NHTTP::kMethodGet) {
    NHTTP::CHTTPRequest request(NHTTP::kMimeTextPlain, nMethod);
    EXPECT_TRUE(request.bSetTarget(sUrl)) << request.sError();
    return request;
  }
  static std::string Url(int nPort, const std::string& sTarget, bool bTls = false) {
    return std::string(bTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(nPort) + sTarget;
  }
  // The echo CGI's line for a header ("" when the server did not get it).
  static std::string Echoed(const NHTTP::CHTTPAnswer& answer, const std::string& sPrefix) {
    const std::string& s = answer.sRawBody();
    std::size_t n = s.find(sPrefix);
    if (n == std::string::npos || (n > 0 && s[n - 1] != '\n')) return {};
    return s.substr(n, s.find('\n', n) - n);
  }

  NTestSupport::CScopedHost host;
  NHTTP::CHTTPTransport transport;
  NHTTP::CHTTPAnswer answer;
};

}  // namespace NTransportTest
