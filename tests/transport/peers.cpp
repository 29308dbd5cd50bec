#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "crypto/certstore.h"
#include "tests/support/tlspeers.h"
#include "tests/support/webpeers.h"
#include "tests/transport/webtest.h"

namespace NTransportTest {

namespace {

using namespace NTestSupport;

std::string TlsSite(int nPort, const std::string& sCert, const std::string& sExtra = "") {
  std::string sPort = "{PORT" + std::to_string(nPort) + "}";
  return "Listen 127.0.0.1:" + sPort + "\n<VirtualHost 127.0.0.1:" + sPort +
         ">\n  SSLEngine on\n  SSLCertificateFile {DATA}/" + sCert + ".pem\n  SSLCertificateKeyFile {DATA}/" +
         sCert + ".key\n" + sExtra + "</VirtualHost>\n";
}

std::string ApacheConfig() {
  return sApacheBasics() +
         "Listen 127.0.0.1:{PORT0}\nListen 127.0.0.1:{PORT1}\n"
         "ScriptAlias /basic/ {DIR}/cgi/\nScriptAlias /digest/ {DIR}/cgi/\nScriptAlias /old/ {DIR}/cgi/\n"
         "<Location /basic/>\n  AuthType Basic\n  AuthName \"basic area\"\n  AuthBasicProvider file\n"
         "  AuthUserFile {DIR}/basic.users\n  Require valid-user\n</Location>\n"
         "<Location /digest/>\n  AuthType Digest\n  AuthName \"digest area\"\n  AuthDigestDomain /digest/\n"
         "  AuthDigestProvider file\n  AuthUserFile {DIR}/digest.users\n  Require valid-user\n</Location>\n"
         // Answers as HTTP/1.0 without a length: framed by the close.
         "SetEnvIf Request_URI ^/old/ force-response-1.0 nokeepalive downgrade-1.0\n"
         "Redirect 302 /loop /loop\nRedirect 302 /ping /pong\nRedirect 302 /pong /ping\n"
         "Redirect 302 /ftp ftp://127.0.0.1/file\nRedirect 301 /chain1 /chain2\nRedirect 302 /chain2 "
         "/cgi/echo\n" +
         TlsSite(2, "server") + TlsSite(3, "expired") + TlsSite(4, "wronghost") + TlsSite(5, "untrusted") +
         TlsSite(6, "server", "  SSLVerifyClient require\n  SSLCACertificateFile {DATA}/clientca.pem\n") +
         TlsSite(7, "server", "  SSLProtocol -all +TLSv1.2\n") +
         TlsSite(
             8, "server",
             "  SSLVerifyClient require\n  SSLVerifyDepth 2\n  SSLCACertificateFile {DATA}/clientca.pem\n");
}

std::string LighttpdConfig() {
  return "server.document-root = \"{DIR}/www\"\nserver.bind = \"127.0.0.1\"\nserver.port = {PORT0}\n"
         "server.pid-file = \"{DIR}/lighttpd.pid\"\nserver.errorlog = \"{DIR}/error.log\"\n"
         "server.modules += (\"mod_auth\", \"mod_authn_file\")\nauth.backend = \"htdigest\"\n"
         "auth.backend.htdigest.userfile = \"{DIR}/digest.users\"\n"
         "auth.require = ( \"/digest/\" => (\"method\" => \"digest\", \"realm\" => \"digest area\", "
         "\"require\" => \"valid-user\") )\n";
}

std::string ReplaceData(std::string s, const std::string& sData) {
  for (std::size_t n = s.find("{DATA}"); n != std::string::npos; n = s.find("{DATA}", n))
    s.replace(n, 6, sData);
  return s;
}

// Certificates made once per build tree, in a fresh folder renamed into
// place, so that programs running side by side never see half of them.
std::string MakeData() {
  std::string sData = std::string(WS_BINARY_DIR) + "/tests/transport/peerdata";
  if (std::filesystem::exists(sData + "/chainclient.p12")) return sData;
  std::string sTemplate = sData + ".XXXXXX", sError;
  if (!mkdtemp(sTemplate.data())) return "";
  bool bMade = bMakeTestCertificates(sTemplate, sError) && bMakeChainCertificates(sTemplate, sError);
  std::error_code ec;
  // A folder an older build made lacks the newer files; one that a program
  // running beside this one has just put in place is kept.
  if (bMade && !std::filesystem::exists(sData + "/chainclient.p12")) std::filesystem::remove_all(sData, ec);
  if (!bMade || std::rename(sTemplate.c_str(), sData.c_str()) != 0)
    std::filesystem::remove_all(sTemplate, ec);
  return sData;
}

bool WriteContent(const std::string& sDir) {
  OpenFolderToWorkers(sDir);
  mkdir((sDir + "/www").c_str(), 0755);
  mkdir((sDir + "/www/digest").c_str(), 0755);
  mkdir((sDir + "/cgi").c_str(), 0755);
  std::string sBig = "0123456789abcdefghijklmnopqrstuvwxyz\n";
  while (sBig.size() < (10u << 20)) sBig += sBig;
  sBig.resize(10u << 20);
  return bWriteProgram(sDir + "/cgi/echo", sEchoCgi()) && bWriteFile(sDir + "/www/big.bin", sBig) &&
         bWriteFile(sDir + "/www/digest/hello.txt", "hello from lighttpd\n") &&
         bWriteBasicUsers(sDir + "/basic.users", {{kUser, kPassword}, {"bob", "builder"}}) &&
         bWriteDigestUsers(sDir + "/digest.users", kDigestRealm, {{kUser, kPassword}});
}

struct SPeers {
  std::string sData;
  CTempFolder apacheDir, lighttpdDir;
  CApache apache;
  CLighttpd lighttpd;
  std::string sApacheError, sLighttpdError;
  bool bApache = false, bLighttpd = false;
};

SPeers& Peers() {
  static SPeers peers;
  static std::once_flag once;
  std::call_once(once, [] {
    peers.sData = MakeData();
    NCrypto::CCertStore::SetExtraCaFile(peers.sData + "/ca.pem");
    setenv("WEBSERVICE_CERTSTORE", (peers.apacheDir.sPath() + "/store").c_str(), 1);
    peers.bApache = !peers.sData.empty() && WriteContent(peers.apacheDir.sPath()) &&
                    peers.apache.bStart(peers.apacheDir.sPath(), ReplaceData(ApacheConfig(), peers.sData),
                                        kApacheCount, peers.sApacheError);
    peers.bLighttpd =
        WriteContent(peers.lighttpdDir.sPath()) &&
        peers.lighttpd.bStart(peers.lighttpdDir.sPath(), LighttpdConfig(), 1, peers.sLighttpdError);
  });
  return peers;
}

}  // namespace

int CWebPeers::nApache(EApache e) {
  SPeers& peers = Peers();
  if (!peers.bApache) ADD_FAILURE() << "apache2 is not running: " << peers.sApacheError;
  return peers.bApache ? peers.apache.nPort(e) : 1;
}

int CWebPeers::nLighttpd() {
  SPeers& peers = Peers();
  if (!peers.bLighttpd) ADD_FAILURE() << "lighttpd is not running: " << peers.sLighttpdError;
  return peers.bLighttpd ? peers.lighttpd.nPort(0) : 1;
}

std::string CWebPeers::sFile(const std::string& sName) { return Peers().sData + "/" + sName; }

}  // namespace NTransportTest
