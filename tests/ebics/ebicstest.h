// Shared pieces of the EBICS client tests: subscriber keys made once per
// program, a bank simulator on 127.0.0.1, clients configured for it, and
// schema validation with xmllint against the official EBICS schemas.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ebics/ebicsclient.h"
#include "tests/support/childprocess.h"
#include "webservice/hostinterfaces.h"

namespace NEbicsTest {

// The per-process temporary folder (removed at exit).
const std::string& sTempDir();
std::string sWriteFile(const std::string& sName, const std::string& sData);  // returns the path
std::string sReadFile(const std::string& sPath);
// Deterministic hexadecimal text that zlib cannot shrink below about half.
std::string sNoise(std::size_t n, std::uint32_t nSeed = 12345);

// Subscriber keys (RSA 2048, self-signed) as PKCS#12 files with an empty
// password, and the same certificates as PEM (no key).
struct SKeys {
  std::string sSignaturePfx, sAuthenticationPfx, sEncryptionPfx, sNewSignaturePfx;
  std::string sAuthenticationPem;
};
const SKeys& Keys();

// xmllint's complaints about sXml against a schema of the simulator's xsd
// folder ("H004/ebics_H004.xsd"); empty when the document is valid.
std::string sSchemaErrors(const std::string& sXml, const std::string& sSchema);
// The schema file holding every document of a protocol version or S001/S002.
std::string sSchemaOf(const std::string& sVersion);

// A bank simulator with its own state folder and a data folder holding an FDL
// file of several segments, a PTK protocol and a BTD statement.
class CBank {
 public:
  // With a certificate and key (PEM files) the bank speaks HTTPS.
  explicit CBank(int nSegmentSize = 1024, const std::string& sTlsCert = "", const std::string& sTlsKey = "");
  bool bRunning() const { return m_server.nPort() != 0; }
  std::string sUrl() const;
  const std::string& sState() const { return m_sState; }
  // The folder the bank serves downloads from (one folder per order type).
  const std::string& sData() const { return m_sData; }
  // Fault switches read by the simulator at its next request.
  void SetFaults(const std::vector<std::string>& aSpecs);
  // The last segment-sized FDL file, to compare with what was downloaded.
  static const std::string& sFdlData();

 private:
  NTestSupport::CChildServer m_server;
  std::string m_sState, m_sData;
  bool m_bTls = false;
};

// A client for the bank with the subscriber keys set (one reference).
struct SClientRelease {
  void operator()(CEBICS* p) const { p->nRelease(); }
};
using ClientPtr = std::unique_ptr<CEBICS, SClientRelease>;
ClientPtr NewClient(IHostObject* pHost, std::uint32_t nVersion, const std::string& sUrl,
                    const std::string& sPartner, const std::string& sUser);

}  // namespace NEbicsTest
