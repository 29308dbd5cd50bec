/*
 * Implements the shared EBICS test helpers. There is a per-process temporary folder removed at
 * exit, binary file reading and writing, and deterministic noise text. Subscriber key files are
 * kept in the build tree and reused across test processes, and documents are validated with
 * xmllint. A bank simulator runs as a child process with its own folders. sWriteFile places
 * relative names in the temporary folder, which the schema check and CBank rely on. CBank numbers
 * each instance from a process-wide counter, so banks in one process get distinct state and data
 * folders. NewClient adds one reference, which ClientPtr releases.
 */
#include "ebicstest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "crypto/keygen.h"

namespace NEbicsTest {
namespace {

// mkdtemp replaces the XXXXXX and creates the folder; if it fails, sPath stays empty and nothing
// is removed at exit.
struct STempDir {
  std::string sPath;
  STempDir() {
    char buf[] = "/tmp/ebics-test-XXXXXX";
    if (::mkdtemp(buf)) sPath = buf;
  }
  ~STempDir() {
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing out of the destructor.
    if (!sPath.empty()) std::filesystem::remove_all(sPath, ec);
  }
};

// Keys live in the build tree: every test process (ctest runs one per test)
// reuses them instead of making four RSA keys again.
std::string sMakePfx(const char* pszName, std::uint32_t dwUsage) {
  std::string sDir = std::string(WS_BINARY_DIR) + "/tests/ebics/keys";
  std::string sPath = sDir + "/" + pszName + ".pfx";
  NCrypto::CCertificate cert;
  // A readable PKCS#12 file is reused as is, so keys are only created when the file is missing or
  // unreadable.
  if (cert.bLoadPkcs12(sReadFile(sPath))) return sPath;
  NCrypto::SSelfSignedRequest req;
  req.sCommonName = pszName;
  req.sOrganisation = "QUIRN tests";
  req.dwKeyUsage = dwUsage;
  std::string sError, sPfx;
  // Returns an empty path if creating or exporting fails; the empty second argument is the PKCS#12
  // password.
  if (!NCrypto::bCreateSelfSigned(req, cert, sError) || !cert.bExportPkcs12(sPfx, "")) return "";
  // The file is written under a name carrying the process id and then renamed, so a reader never
  // sees a half-written file.
  std::string sTemp = sWriteFile(sDir + "/" + pszName + ".pfx.tmp" + std::to_string(::getpid()), sPfx);
  std::filesystem::rename(sTemp, sPath);  // concurrent processes: the last whole file wins
  return sPath;
}

}  // namespace

std::string sNoise(std::size_t n, std::uint32_t nSeed) {
  std::string s;
  std::uint32_t x = nSeed;
  static const char* kHex = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps modulo 2^32; bits 16 to 19 of each new state pick a hex digit, so
    // the same n and seed always give the same text.
    x = x * 1103515245u + 12345u;
    s += kHex[(x >> 16) & 15];
  }
  return s;
}

namespace {

std::string sRun(const std::string& sCommand, int& nStatus) {
  std::string sOut;
  // Stderr is merged into stdout; nStatus receives pclose's wait status, or -1 when popen itself
  // fails.
  FILE* f = ::popen((sCommand + " 2>&1").c_str(), "r");
  if (!f) {
    nStatus = -1;
    return "popen failed";
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) sOut.append(buf, n);
  nStatus = ::pclose(f);
  return sOut;
}

// Counts the CBank objects created in this process; it is used to name their folders.
int g_nBanks = 0;

}  // namespace

const std::string& sTempDir() {
  // A function-local static: it is created on the first call and its destructor removes the folder
  // at program exit.
  static STempDir dir;
  return dir.sPath;
}

std::string sWriteFile(const std::string& sName, const std::string& sData) {
  // Names beginning with '/' are used as they are; any other name is placed under the temporary
  // folder.
  std::string sPath = sName.front() == '/' ? sName : sTempDir() + "/" + sName;
  // Parent folders are created first, so names such as "schema/doc1.xml" work.
  std::filesystem::create_directories(std::filesystem::path(sPath).parent_path());
  // Binary mode keeps CR and LF bytes exactly as given.
  std::ofstream(sPath, std::ios::binary) << sData;
  return sPath;
}

std::string sReadFile(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

const SKeys& Keys() {
  // Built once per process on the first call, as a thread-safe static. Each key gets its own usage
  // bits: non-repudiation only for the signature key, and key and data encipherment for the
  // encryption key.
  static const SKeys keys = [] {
    SKeys k;
    k.sSignaturePfx =
        sMakePfx("signature", NCrypto::kKeyUsageDigitalSignature | NCrypto::kKeyUsageNonRepudiation);
    k.sAuthenticationPfx = sMakePfx("authentication", NCrypto::kKeyUsageDigitalSignature);
    k.sEncryptionPfx =
        sMakePfx("encryption", NCrypto::kKeyUsageKeyEncipherment | NCrypto::kKeyUsageDataEncipherment);
    k.sNewSignaturePfx = sMakePfx("newsignature", NCrypto::kKeyUsageDigitalSignature);
    NCrypto::CCertificate cert;
    cert.bLoadPkcs12(sReadFile(k.sAuthenticationPfx));
    // Only the authentication certificate, without its key, is written as PEM.
    k.sAuthenticationPem = sWriteFile("authentication.pem", cert.sPem());
    return k;
  }();
  return keys;
}

std::string sSchemaOf(const std::string& sVersion) {
  if (sVersion == "H003") return "H003/ebics.xsd";
  if (sVersion == "S001") return "S001/ebics_signature.xsd";
  if (sVersion == "S002") return "S002/ebics_signature_S002.xsd";
  // For example, "H005" gives "H005/ebics_H005.xsd".
  return sVersion + "/ebics_" + sVersion + ".xsd";
}

std::string sSchemaErrors(const std::string& sXml, const std::string& sSchema) {
  // libxml2 holds no xs:integer of certificate-serial length; the value is not
  // what is being checked here.
  static const std::regex kLongSerial("(X509SerialNumber>)[0-9]{19,}(<)");
  // "$01" is group 1 written with two digits, so the following "1" is a literal. For example, a
  // 19-digit serial between the tags becomes "1".
  std::string sDoc = std::regex_replace(sXml, kLongSerial, "$011$2");
  static int nDocs = 0;
  // Each call writes a new numbered file, so earlier documents stay on disk.
  std::string sPath = sWriteFile("schema/doc" + std::to_string(++nDocs) + ".xml", sDoc);
  std::string sXsd = std::string(WS_SOURCE_DIR) + "/tools/sim/ebicsbank/xsd/" + sSchema;
  int nStatus = 0;
  // The verdict comes from xmllint's exit status; its merged output is returned only when
  // validation fails. --nonet stops schema loading from using the network.
  std::string sOut = sRun("xmllint --noout --nonet --schema '" + sXsd + "' '" + sPath + "'", nStatus);
  return nStatus == 0 ? "" : sOut;
}

const std::string& CBank::sFdlData() {
  // Built once; it holds a UTF-8 "é" plus 12000 noise characters, which spans several segments of
  // the default 1024.
  static const std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document><Ntry>Caf\xc3\xa9 " +
                               sNoise(12000) + "</Ntry></Document>";
  return s;
}

CBank::CBank(int nSegmentSize, const std::string& sTlsCert, const std::string& sTlsKey) {
  // HTTPS is chosen only by whether a certificate path was given.
  m_bTls = !sTlsCert.empty();
  int n = ++g_nBanks;
  m_sState = sTempDir() + "/bank" + std::to_string(n);
  m_sData = sTempDir() + "/data" + std::to_string(n);
  // The data folder holds one subfolder per order type; FDL and BTD files sit one level deeper, in
  // a format folder.
  sWriteFile(m_sData + "/FDL/camt.053.001.02/statement-1.xml", sFdlData());
  sWriteFile(m_sData + "/FDL/pain.002.001.03/status-1.xml",
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Document>Zo\xc3\xa9</Document>");
  sWriteFile(m_sData + "/PTK/protocol-1.txt", "PTK protocol line 1\r\nline 2\r\n");
  sWriteFile(m_sData + "/C53/statement-1.txt", "C53 statement");
  sWriteFile(m_sData + "/BTD/camt.053/statement-1.xml", "<Document>BTD statement</Document>");
  std::string sScript = std::string(WS_SOURCE_DIR) + "/tools/sim/ebicsbank/ebicsbank.py";
  // Asks for port 0; sUrl and bRunning then use the port that the child server reports.
  std::vector<std::string> aArgv = {NTestSupport::PythonPath(),
                                    sScript,
                                    "--port",
                                    "0",
                                    "--state",
                                    m_sState,
                                    "--data",
                                    m_sData,
                                    "--segment-size",
                                    std::to_string(nSegmentSize)};
  if (m_bTls) aArgv.insert(aArgv.end(), {"--tls-cert", sTlsCert, "--tls-key", sTlsKey});
  // The result of bStart is not kept; bRunning tells whether the server came up.
  m_server.bStart(aArgv);
}

std::string CBank::sUrl() const {
  return (m_bTls ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(m_server.nPort()) +
         "/ebics";
}

void CBank::SetFaults(const std::vector<std::string>& aSpecs) {
  std::string s = "{\"faults\": [";
  // For example, {"x", "y"} gives {"faults": ["x", "y"]}, and an empty list gives {"faults": []}.
  for (std::size_t i = 0; i < aSpecs.size(); ++i) s += (i ? ", \"" : "\"") + aSpecs[i] + "\"";
  s += "]}";
  // Writing to a temporary file and then renaming it means the simulator reads either the old file
  // or the complete new one.
  std::string sTemp = m_sState + "/faults.json.tmp";
  sWriteFile(sTemp, s);
  std::filesystem::rename(sTemp, m_sState + "/faults.json");
}

ClientPtr NewClient(IHostObject* pHost, std::uint32_t nVersion, const std::string& sUrl,
                    const std::string& sPartner, const std::string& sUser) {
  ClientPtr p(new CEBICS(pHost));
  // The reference added here is the one ClientPtr's SClientRelease gives back.
  p->nAddRef();
  p->SetProtocolVersion(nVersion);
  p->SetURL(sUrl.c_str());
  p->SetIdentifiers("SIMBANK", sPartner.c_str(), sUser.c_str());
  // The key file paths from Keys() are passed as variants holding text.
  CHostVariant vSig(Keys().sSignaturePfx), vAuth(Keys().sAuthenticationPfx), vEnc(Keys().sEncryptionPfx);
  p->SetSignatureCertificate(&vSig);
  p->SetAuthenticationCertificate(&vAuth);
  p->SetEncryptionCertificate(&vEnc);
  return p;
}

}  // namespace NEbicsTest
