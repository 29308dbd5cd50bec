// The peer of the web service client tests: lighttpd on 127.0.0.1, plain
// and TLS, running echo_cgi.py for every path, so that each answer tells
// what the server received (method, target, headers, body). Started on
// first use, stopped by process id at exit.
#pragma once
#include <string>

namespace NWebServiceTest {

struct SEchoPeer {
  int nPlainPort = 0;
  int nTlsPort = 0;
  std::string sCaFile;  // the CA of the TLS server's certificate (localhost, 127.0.0.1)
  std::string sFolder;  // scratch space that lives as long as the peer
};

// The running peer; fails the calling test (and returns null) when it cannot start.
const SEchoPeer* pEchoPeer();

// What echo_cgi.py reports of a request.
struct SEchoed {
  std::string sMethod;
  std::string sTarget;
  std::string sHeaders;  // "Name: value\n" lines
  std::string sBody;
  bool bHasHeader(const std::string& sLine) const { return sHeaders.find(sLine + "\n") != std::string::npos; }
};
bool bParseEcho(const std::string& sAnswer, SEchoed& out);

}  // namespace NWebServiceTest
