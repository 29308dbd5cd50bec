/*
 * Builds and runs the nginx peers that the network tests connect to. Peers() does the setup once
 * per program under std::call_once. sMakeData creates the certificates and the www content in a
 * folder of the build tree, and sServers writes one server block per EPeer, using {PORTn} and
 * {DATA} placeholders. CNginx then starts nginx in a temporary runtime folder. The same setup adds
 * the test authority to the certificate store and points the store at a private folder. nPort,
 * sFile and sStore all go through Peers(), so whichever runs first triggers the setup.
 */
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "crypto/certstore.h"
#include "tests/net/nettest.h"

namespace NNetTest {

namespace {

std::string sTlsServer(int nPort, const std::string& sCert, const std::string& sExtra = "") {
  // {PORTn} stays a placeholder here, while {DATA} is replaced later by sReplaceData. The TLSv1.2
  // and TLSv1.3 default is added only when sExtra sets no ssl_protocols of its own, as the TLS 1.1
  // block does.
  return "  server { listen 127.0.0.1:{PORT" + std::to_string(nPort) +
         "} ssl; root {DATA}/www;\n"
         "    ssl_certificate {DATA}/" +
         sCert + ".pem; ssl_certificate_key {DATA}/" + sCert + ".key;\n" +
         (sExtra.find("ssl_protocols") == std::string::npos ? "    ssl_protocols TLSv1.2 TLSv1.3;\n" : "") +
         sExtra + "  }\n";
}

std::string sServers() {
  const std::string sClientInfo = "    location /whoami { return 200 \"$ssl_client_s_dn\"; }\n";
  return "  server { listen 127.0.0.1:{PORT0}; root {DATA}/www; }\n" + sTlsServer(1, "server") +
         sTlsServer(2, "wronghost") + sTlsServer(3, "expired") + sTlsServer(4, "untrusted") +
         sTlsServer(5, "wildcard") +
         sTlsServer(6, "server",
                    "    ssl_verify_client on; ssl_client_certificate {DATA}/clientca.pem;\n" + sClientInfo) +
         sTlsServer(7, "server", "    ssl_verify_client optional_no_ca;\n" + sClientInfo) +
         sTlsServer(8, "server", "    ssl_protocols TLSv1.1; ssl_ciphers DEFAULT:@SECLEVEL=0;\n");
}

bool bWriteContent(const std::string& sWww) {
  mkdir(sWww.c_str(), 0700);
  std::string sLarge = "0123456789abcdefghijklmnopqrstuvwxyz\n";
  while (sLarge.size() < (5u << 20)) sLarge += sLarge;
  sLarge.resize(5u << 20);
  return NTestSupport::bWriteFile(sWww + "/small.txt", "hello from nginx\n") &&
         NTestSupport::bWriteFile(sWww + "/large.bin", sLarge);
}

// Made in a fresh folder and renamed into place, so that test programs
// running side by side never see half of it.
std::string sMakeData() {
  std::string sData = std::string(WS_BINARY_DIR) + "/tests/net/peerdata";
  // The folder appears only through the rename below, after all its files were written, so finding
  // large.bin means a finished copy is already there.
  if (std::filesystem::exists(sData + "/www/large.bin")) return sData;
  std::string sTemplate = sData + ".XXXXXX", sError;
  if (!mkdtemp(sTemplate.data())) return "";
  if (!NTestSupport::bMakeTestCertificates(sTemplate, sError) || !bWriteContent(sTemplate + "/www") ||
      std::rename(sTemplate.c_str(), sData.c_str()) != 0) {
    std::error_code ec;
    std::filesystem::remove_all(sTemplate, ec);
  }
  return sData;
}

struct SPeers {
  std::string sData;
  NTestSupport::CTempFolder runtime;
  NTestSupport::CNginx nginx;
  std::string sError;
  bool bStarted = false;
};

std::string sReplaceData(std::string s, const std::string& sData) {
  for (std::size_t n = s.find("{DATA}"); n != std::string::npos; n = s.find("{DATA}", n))
    s.replace(n, 6, sData);
  return s;
}

SPeers& Peers() {
  static SPeers peers;
  static std::once_flag once;
  std::call_once(once, [] {
    peers.sData = sMakeData();
    peers.bStarted = !peers.sData.empty() &&
                     peers.nginx.bStart(peers.runtime.sPath(), sReplaceData(sServers(), peers.sData),
                                        kPeerCount, peers.sError);
    // The test authority is trusted besides the system's; client
    // certificates live in a store of the program's own.
    NCrypto::CCertStore::SetExtraCaFile(peers.sData + "/ca.pem");
    setenv("WEBSERVICE_CERTSTORE", (peers.runtime.sPath() + "/store").c_str(), 1);
  });
  return peers;
}

}  // namespace

int CPeers::nPort(EPeer e) {
  SPeers& peers = Peers();
  // A failed start is reported in every test that asks for a port. Port 1 is returned so that the
  // test goes on and fails when it connects.
  if (!peers.bStarted) ADD_FAILURE() << "nginx is not running: " << peers.sError;
  return peers.bStarted ? peers.nginx.nPort(e) : 1;
}

std::string CPeers::sStore() { return Peers().runtime.sPath() + "/store"; }

std::string CPeers::sFile(const std::string& sName) { return Peers().sData + "/" + sName; }

}  // namespace NNetTest
