#include "tests/soap/soappeer.h"

#include <gtest/gtest.h>

#include "tests/support/tlspeers.h"
#include "tests/support/webpeers.h"

namespace NSoapTest {
namespace {

// php -S runs from a small script so that the port chosen by CWebServer
// lands in its command line.
class CPhpServer : public NTestSupport::CWebServer {
 protected:
  std::vector<std::string> aCommand(const std::string&, const std::string& sConfFile) const override {
    return {"/bin/sh", sConfFile};
  }
  const char* pszConfName() const override { return "php-server.sh"; }
};

struct SPeer {
  NTestSupport::CTempFolder dir;
  CPhpServer server;
  std::string sError;
  bool bStarted = false;
};

SPeer& Peer() {
  // Started once; the static's destructor stops the server by process id
  // and removes its folder when the test program ends.
  static SPeer peer;
  static bool bTried = false;
  if (!bTried) {
    bTried = true;
    std::string sRouter = std::string(WS_SOURCE_DIR) + "/tools/sim/soap/router.php";
    // PHP's own defaults (-n) and errors in the server's log, never in an answer.
    std::string sScript =
        "exec php -n -d extension=soap -d display_errors=stderr -d log_errors=0 "
        "-S 127.0.0.1:{PORT0} '" +
        sRouter + "'\n";
    peer.bStarted = peer.server.bStart(peer.dir.sPath(), sScript, 1, peer.sError);
  }
  return peer;
}

}  // namespace

int nSoapPeerPort() {
  SPeer& peer = Peer();
  if (!peer.bStarted) {
    ADD_FAILURE() << "the PHP SOAP server did not start: " << peer.sError;
    return 0;
  }
  return peer.server.nPort(0);
}

bool bLoadAnswer(const std::string& sRaw, NWebService::CSoap& soap) {
  return soap.bLoad(sRaw, NXml::kCodePageUtf8);
}

std::string sDataAt(NWebService::CSoap& soap, const std::string& sName) {
  if (!soap.RestorePosition(sName)) return "<none>";
  return soap.GetData(soap.nGetMainPos());
}

}  // namespace NSoapTest
