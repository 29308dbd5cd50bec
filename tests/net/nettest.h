// Shared pieces of the network tests: a minimal HTTP completeness check and
// the nginx peer with its certificates, started once for the whole program.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "net/socketbase.h"
#include "tests/support/tlspeers.h"

namespace NNetTest {

// Complete when the head has arrived and Content-Length bytes follow it; a
// head without Content-Length is framed by the peer's close.
inline int nHttpComplete(const char* p, std::size_t n, std::size_t& nExpected, bool bPeerClosed) {
  std::string_view s(p, n);
  std::size_t nHead = s.find("\r\n\r\n");
  if (nHead == std::string_view::npos) return 0;
  nHead += 4;
  std::string_view sHead = s.substr(0, nHead);
  std::size_t nAt = sHead.find("Content-Length:");
  if (nAt == std::string_view::npos) return bPeerClosed ? 1 : 0;
  nExpected = nHead + std::strtoull(sHead.data() + nAt + 15, nullptr, 10);
  return n >= nExpected ? 1 : 0;
}

inline std::string sGet(const std::string& sPath, const std::string& sHost = "localhost",
                        bool bClose = false) {
  return "GET " + sPath + " HTTP/1.1\r\nHost: " + sHost + "\r\n" + (bClose ? "Connection: close\r\n" : "") +
         "\r\n";
}

inline std::string sBody(const std::string& sAnswer) {
  std::size_t n = sAnswer.find("\r\n\r\n");
  return n == std::string::npos ? std::string() : sAnswer.substr(n + 4);
}

// Ports of the nginx servers, in the order of the server blocks.
enum EPeer {
  kPlain,
  kTls,
  kWrongHost,
  kExpired,
  kUntrusted,
  kWildcard,
  kClientCa,
  kAnyClient,
  kTls11,
  kPeerCount
};

// The peers of the program: certificates and content made once per build
// tree, nginx started on first use and stopped at exit.
class CPeers {
 public:
  static int nPort(EPeer e);
  // A file of the peers' data folder (certificates, "www/...").
  static std::string sFile(const std::string& sName);
  // The user certificate store of the program (a folder of its own).
  static std::string sStore();
};

}  // namespace NNetTest
