/*
 * Prepares and runs the nginx peer for the wire tests. A data folder holding certificates and the
 * two served files is built once per build tree. An nginx configuration for a plain and a TLS
 * server is composed from shared location text, with {DATA} replaced by that folder's path. The
 * first call to CWirePeer::nPort starts nginx under std::call_once, with the /dav root in a
 * per-process temporary folder. Both served contents are built lazily as function-local statics.
 */
#include "tests/httpwire/wirepeers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "crypto/certstore.h"
#include "tests/support/tlspeers.h"

namespace NHttpWireTest {

namespace {

// Every byte value, in an order that no shift or repeat of a block matches.
std::string sMakeLarge() {
  // 6u << 20 is 6291456 bytes. n wraps modulo 2^32, and each byte takes bits 23 to 30 of the
  // state, because the char cast keeps the low 8 of the 9 bits that n >> 23 leaves. From n = 12345
  // the first step gives n = 3554416254, n >> 23 = 423, so the first byte is 167.
  std::string s(6u << 20, '\0');
  std::uint32_t n = 12345;
  for (char& c : s) {
    n = n * 1103515245u + 12345u;
    c = static_cast<char>(n >> 23);
  }
  return s;
}

std::string sLocations(const std::string& sRuntime) {
  // sub_filter drops Content-Length; nginx then chunks for HTTP/1.1, or
  // closes after the body when chunking is off (and for HTTP/1.0).
  const std::string sFilter = "sub_filter_types *; sub_filter 'no such text' 'x';";
  // {DATA} stays literal here until sReplaceData fills it in. The /dav body limit of 16m leaves
  // room for the 6 MiB large file.
  return "    location /chunked/ { alias {DATA}/www/; " + sFilter +
         " }\n"
         "    location /close/ { alias {DATA}/www/; " +
         sFilter +
         " chunked_transfer_encoding off; }\n"
         "    location /dav/ { root " +
         sRuntime +
         "; dav_methods PUT; client_max_body_size 16m; }\n"
         "    location = /post { return 200 \"posted\\n\"; }\n";
}

std::string sServers(const std::string& sRuntime) {
  // The two blocks differ only in the ssl listen and certificate lines. {PORT0} and {PORT1} follow
  // the EServer values kPlain = 0 and kTls = 1.
  return "  server { listen 127.0.0.1:{PORT0}; root {DATA}/www;\n" + sLocations(sRuntime) +
         "  }\n"
         "  server { listen 127.0.0.1:{PORT1} ssl; root {DATA}/www;\n"
         "    ssl_protocols TLSv1.2 TLSv1.3;\n"
         "    ssl_certificate {DATA}/server.pem; ssl_certificate_key {DATA}/server.key;\n" +
         sLocations(sRuntime) + "  }\n";
}

// Made in a fresh folder and renamed into place once per build tree, so
// that programs running side by side never see half of it.
std::string sMakeData() {
  std::string sData = std::string(WS_BINARY_DIR) + "/tests/httpwire/peerdata";
  // The rename is the last step, so a present large file means the folder is whole.
  if (std::filesystem::exists(sData + "/www/large.bin")) return sData;
  std::string sTemplate = sData + ".XXXXXX", sError;
  if (!mkdtemp(sTemplate.data())) return "";
  bool bOk = NTestSupport::bMakeTestCertificates(sTemplate, sError) &&
             mkdir((sTemplate + "/www").c_str(), 0700) == 0 &&
             NTestSupport::bWriteFile(sTemplate + "/www/small.txt", CWirePeer::sSmall()) &&
             NTestSupport::bWriteFile(sTemplate + "/www/large.bin", CWirePeer::sLarge());
  // When a step failed, or another process renamed its folder into place first, this copy is
  // removed. The target path is returned in every case past mkdtemp.
  if (!bOk || std::rename(sTemplate.c_str(), sData.c_str()) != 0) {
    std::error_code ec;
    std::filesystem::remove_all(sTemplate, ec);
  }
  return sData;
}

std::string sReplaceData(std::string s, const std::string& sData) {
  for (std::size_t n = s.find("{DATA}"); n != std::string::npos; n = s.find("{DATA}", n))
    s.replace(n, 6, sData);
  return s;
}

struct SPeer {
  NTestSupport::CTempFolder runtime;
  NTestSupport::CNginx nginx;
  std::string sError;
  bool bStarted = false;
};

// Every caller gets the same peer. call_once runs the start on the first call only, whichever
// thread makes it; later calls just read bStarted.
SPeer& Peer() {
  static SPeer peer;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string sData = sMakeData();
    // The /dav location stores PUT bodies here, so the folder must exist before nginx starts.
    mkdir((peer.runtime.sPath() + "/dav").c_str(), 0700);
    peer.bStarted = !sData.empty() && peer.nginx.bStart(peer.runtime.sPath(),
                                                        sReplaceData(sServers(peer.runtime.sPath()), sData),
                                                        kServerCount, peer.sError);
    NCrypto::CCertStore::SetExtraCaFile(sData + "/ca.pem");
  });
  return peer;
}

}  // namespace

int CWirePeer::nPort(EServer e) {
  SPeer& peer = Peer();
  // ADD_FAILURE does not stop the caller. Each test that asks is marked failed and still receives
  // the number 1.
  if (!peer.bStarted) ADD_FAILURE() << "nginx is not running: " << peer.sError;
  return peer.bStarted ? peer.nginx.nPort(e) : 1;
}

const std::string& CWirePeer::sSmall() {
  static const std::string s = "hello from nginx\n";
  return s;
}

const std::string& CWirePeer::sLarge() {
  static const std::string s = sMakeLarge();
  return s;
}

}  // namespace NHttpWireTest
