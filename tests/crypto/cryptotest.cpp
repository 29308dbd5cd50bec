/*
 * Shared helpers for the crypto tests. sTempDir makes one temporary folder with mkdtemp on its
 * first call and removes it recursively at process exit, and every other helper works inside it.
 * nRun runs a shell line from that folder and appends its output to commands.log. nPython writes
 * each script to a new numbered file before running it. MakeOpenSslFiles makes the keys,
 * certificates and PKCS#12 files once per process.
 */
#include "cryptotest.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace NCryptoTest {
namespace {
struct STempDir {
  STempDir() {
    const char* pszBase = std::getenv("TMPDIR");
    // TMPDIR when it is set and non-empty, otherwise /tmp; mkdtemp replaces the six X characters
    // in place.
    std::string s = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/ws_crypto_XXXXXX";
    // On failure the path stays empty and the destructor removes nothing.
    sPath = mkdtemp(s.data()) ? s : "";
  }
  ~STempDir() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ec;
    if (!sPath.empty()) std::filesystem::remove_all(sPath, ec);
  }
  std::string sPath;
};
}  // namespace

const std::string& sTempDir() {
  // Built on the first call and destroyed at process exit.
  static STempDir dir;
  return dir.sPath;
}

std::string sPath(const std::string& sName) { return sTempDir() + "/" + sName; }

std::string sReadFile(const std::string& sFile) {
  std::ifstream f(sFile, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

void WriteFile(const std::string& sFile, const std::string& sData) {
  std::ofstream f(sFile, std::ios::binary | std::ios::trunc);
  f << sData;
}

int nRun(const std::string& sCommand) {
  std::string s = "cd '" + sTempDir() + "' && (" + sCommand + ") >>'" + sPath("commands.log") + "' 2>&1";
  int rc = std::system(s.c_str());
  // The exit status of a normal exit, or -1 otherwise.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

int nPython(const std::string& sScript, const std::string& sArgs) {
  // Each script gets a new file name, so earlier scripts stay on disk.
  static int n = 0;
  std::string sFile = sPath("script" + std::to_string(++n) + ".py");
  WriteFile(sFile, sScript);
  return nRun(std::string(kPython) + " '" + sFile + "' " + sArgs);
}

void MakeOpenSslFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* aCommands[] = {
        "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out bank.key",
        "openssl req -new -x509 -key bank.key -out bank.crt -days 30 -subj '/O=Test/CN=Test Bank'"
        " -set_serial 1234567890123456789 -addext keyUsage=critical,digitalSignature,keyEncipherment",
        "openssl x509 -in bank.crt -outform DER -out bank.der",
        "openssl pkcs12 -export -in bank.crt -inkey bank.key -passout pass: -out bank.p12",
        "openssl pkcs12 -export -legacy -in bank.crt -inkey bank.key -passout pass: -out bank-legacy.p12",
        "openssl pkcs12 -export -in bank.crt -inkey bank.key -passout pass:secret -out bank-secret.p12",
        "openssl pkey -in bank.key -pubout -out spki.pem",
    };
    // An ASSERT failure returns from the lambda, and std::call_once counts that as done, so the
    // remaining commands are skipped and later calls do not retry.
    for (const char* psz : aCommands) ASSERT_EQ(nRun(psz), 0) << psz;
  });
}

}  // namespace NCryptoTest

namespace NCryptoTest {

std::string PaymentLikeText(std::size_t nBytes) {
  std::string s;
  for (int i = 0; s.size() < nBytes; ++i)
    s += "<CdtTrfTxInf><PmtId><EndToEndId>E2E-" + std::to_string(i * 7919 % 100000) +
         "</EndToEndId></PmtId><Nm>Soci\xc3\xa9t\xc3\xa9 " + std::to_string(i % 97) +
         "</Nm><Amt><InstdAmt Ccy=\"EUR\">" + std::to_string(i % 9973) + ".42</InstdAmt></Amt>\r\n";
  // Cuts the last record so the length is exactly nBytes; 0 gives an empty string.
  s.resize(nBytes);
  return s;
}

}  // namespace NCryptoTest
