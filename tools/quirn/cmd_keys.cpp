// quirn keys: makes an EBICS subscriber's three key pairs, and shows what a
// certificate file holds, including the key digests EBICS letters print.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "crypto/base64.h"
#include "crypto/certificate.h"
#include "crypto/ebicskeydigest.h"
#include "crypto/keygen.h"
#include "quirn/commands.h"

namespace {

using namespace NCrypto;

// One key pair to make: the EBICS version name, which also names its two files, and the key usage
// bits its certificate carries.
struct SKeyKind {
  const char* pszVersion;
  std::uint32_t dwKeyUsage;
};
// A005 signs orders, X002 authenticates requests, E002 receives transaction keys.
constexpr SKeyKind kKinds[] = {
    {"A005", kKeyUsageDigitalSignature | kKeyUsageNonRepudiation},
    {"X002", kKeyUsageDigitalSignature},
    {"E002", kKeyUsageKeyEncipherment},
};

// Writes the message to standard error with the command's prefix and returns the failure status,
// so callers can return its result directly.
int Fail(const std::string& s) {
  std::fprintf(stderr, "quirn keys: %s\n", s.c_str());
  return kExitFailure;
}

// Creates the file (never replaces one) readable by its owner only.
bool WriteNew(const std::string& sPath, const std::string& sData, std::string& sError) {
  // O_EXCL makes open fail when the path exists, even if it appeared after New's own check. Mode
  // 0600 applies only because the file is created here, less any bits the umask removes.
  int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return sError = sPath + ": " + std::strerror(errno), false;
  std::size_t nDone = 0;
  while (nDone < sData.size()) {
    ssize_t n = ::write(fd, sData.data() + nDone, sData.size() - nDone);
    // A write interrupted by a signal is retried. A write of zero bytes or any other error ends
    // the loop with nDone short of the size.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    nDone += static_cast<std::size_t>(n);
  }
  // close runs inside the && only when every byte was written; otherwise the next statement closes
  // the descriptor, so it is closed exactly once on either path.
  bool bOk = nDone == sData.size() && ::close(fd) == 0;
  if (nDone != sData.size()) ::close(fd);
  if (!bOk) sError = sPath + ": " + std::strerror(errno);
  return bOk;
}

int New(const std::string& sName, const std::string& sDir) {
  // An existing directory is used with whatever mode it already has; only a directory created here
  // gets 0700.
  if (::mkdir(sDir.c_str(), 0700) != 0 && errno != EEXIST) return Fail(sDir + ": " + std::strerror(errno));
  // All six paths (three versions, each with .pfx and .pem) are checked before any key is made, so
  // a file that already exists stops the command before anything is generated.
  for (const SKeyKind& k : kKinds)
    for (const char* pszExt : {".pfx", ".pem"}) {
      std::string sPath = sDir + "/" + k.pszVersion + pszExt;
      if (::access(sPath.c_str(), F_OK) == 0) return Fail(sPath + " exists; keys are never overwritten");
    }
  for (const SKeyKind& k : kKinds) {
    // Each pass makes a fresh self-signed certificate with its own key pair; the three share the
    // common name and differ only in key usage.
    SSelfSignedRequest req;
    req.sCommonName = sName;
    req.dwKeyUsage = k.dwKeyUsage;
    CCertificate cert;
    std::string sError, sPfx;
    if (!bCreateSelfSigned(req, cert, sError)) return Fail(sError);
    if (!cert.bExportPkcs12(sPfx)) return Fail(cert.sLastError());
    // The .pem file holds the certificate's PEM text followed directly by the private key's PEM
    // text.
    std::string sPem = cert.sPem() + cert.sPrivateKeyPem();
    std::string sBase = sDir + "/" + k.pszVersion;
    if (!WriteNew(sBase + ".pfx", sPfx, sError) || !WriteNew(sBase + ".pem", sPem, sError))
      return Fail(sError);
    std::printf("%s  %s.pfx  %s.pem  SHA-1 %s\n", k.pszVersion, sBase.c_str(), sBase.c_str(),
                cert.sThumbprintSha1().c_str());
  }
  return kExitOk;
}

// Formats with gmtime_r, so the output does not depend on the local time zone; for example, a time
// of 0 prints as 1970-01-01 00:00:00 UTC. The 32-byte buffer fits the 23 characters produced.
std::string When(std::time_t t) {
  char buf[32];
  struct tm tm {};
  gmtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buf;
}

// Names each set bit among the five listed usages, in table order and joined by commas; for
// example, digitalSignature|nonRepudiation gives "digitalSignature, nonRepudiation". Bits outside
// the table are not named, and a value with none of them gives an empty string.
std::string Usages(std::uint32_t dw) {
  if (dw == 0xFFFF) return "(no key usage extension)";
  std::string s;
  const std::pair<std::uint32_t, const char*> aNames[] = {{kKeyUsageDigitalSignature, "digitalSignature"},
                                                          {kKeyUsageNonRepudiation, "nonRepudiation"},
                                                          {kKeyUsageKeyEncipherment, "keyEncipherment"},
                                                          {kKeyUsageDataEncipherment, "dataEncipherment"},
                                                          {kKeyUsageKeyCertSign, "keyCertSign"}};
  for (auto& [bit, psz] : aNames)
    if (dw & bit) s += (s.empty() ? "" : ", ") + std::string(psz);
  return s;
}

// Reads the whole file as bytes. A name ending in .pfx or .p12 (case-sensitive; the size test also
// requires a name before the extension) is parsed as PKCS#12, and anything else goes to
// bLoadFromBytes. When the file cannot be opened, false is returned before cert is used, and Show
// then prints "unreadable" if the certificate reports no error.
bool Load(const std::string& sPath, CCertificate& cert) {
  std::ifstream f(sPath, std::ios::binary);
  if (!f) return false;
  std::ostringstream o;
  o << f.rdbuf();
  std::string s = o.str();
  bool bPfx = sPath.size() > 4 && (sPath.compare(sPath.size() - 4, 4, ".pfx") == 0 ||
                                   sPath.compare(sPath.size() - 4, 4, ".p12") == 0);
  return bPfx ? cert.bLoadPkcs12(s) : cert.bLoadFromBytes(s);
}

int Show(const std::string& sPath) {
  CCertificate cert;
  if (!Load(sPath, cert))
    return Fail(sPath + ": " + (cert.sLastError().empty() ? "unreadable" : cert.sLastError()));
  CPublicKey key;
  // The public key supplies both the bit length and the exponent/modulus digest, so a certificate
  // whose key cannot be exported fails the whole command.
  if (!cert.bExportPublicKey(key)) return Fail(cert.sLastError());
  std::printf("subject:        %s\n", cert.sSubject().c_str());
  std::printf("issuer:         %s\n", cert.sIssuer().c_str());
  std::printf("serial:         %s\n", cert.sSerialDecimal().c_str());
  std::printf("valid from:     %s\n", When(cert.tNotBefore()).c_str());
  std::printf("valid until:    %s%s\n", When(cert.tNotAfter()).c_str(), cert.bExpired() ? " (expired)" : "");
  std::printf("key:            RSA %d bits%s\n", key.nBits(),
              cert.bHasPrivateKey() ? ", private key present" : "");
  std::printf("key usage:      %s\n", Usages(cert.dwKeyUsage()).c_str());
  std::printf("SHA-1 thumbprint:        %s\n", cert.sThumbprintSha1().c_str());
  // The two SHA-256 values come from the EBICS digest functions: one over the certificate, one
  // over the public key's exponent and modulus. Both are printed hex-encoded.
  std::printf("SHA-256 certificate:     %s\n", sHexEncode(sEbicsCertificateDigest(cert)).c_str());
  std::printf("SHA-256 exponent/modulus: %s\n", sHexEncode(sEbicsPublicKeyDigest(key)).c_str());
  return kExitOk;
}

int Usage() {
  std::fprintf(stderr, "usage: quirn keys new --cn NAME --out DIR | quirn keys show FILE\n");
  return kExitUsage;
}

// "show" takes exactly one file. "new" takes option/value pairs in any order, and a repeated
// option keeps its last value. A dangling option, an unknown option or a missing --cn or --out
// value is a usage error.
int Run(SQuirnContext& ctx) {
  const auto& a = ctx.aArgs;
  if (a.size() == 2 && a[0] == "show") return Show(a[1]);
  if (a.empty() || a[0] != "new") return Usage();
  std::string sName, sDir;
  for (std::size_t i = 1; i < a.size(); i += 2) {
    if (i + 1 >= a.size()) return Usage();
    if (a[i] == "--cn")
      sName = a[i + 1];
    else if (a[i] == "--out")
      sDir = a[i + 1];
    else
      return Usage();
  }
  if (sName.empty() || sDir.empty()) return Usage();
  return New(sName, sDir);
}

void Help() {
  std::printf(
      "subcommands: new show\n"
      "new --cn NAME --out DIR  makes the EBICS subscriber's key pairs A005 (signature), X002\n"
      "       (authentication) and E002 (encryption), self-signed, as .pfx and .pem\n"
      "       files of mode 0600 in DIR, never overwritten; NAME is the certificates' common name\n"
      "show FILE  subject, issuer, serial, validity, thumbprint and the EBICS key hashes\n"
      "       of a certificate file (.pem, .der or .pfx)\n\n"
      "example:\n  quirn keys new --cn \"Jane Doe\" --out keys && quirn keys show keys/A005.pem\n");
}

static CQuirnCommand g_cmd("keys", "keys new --cn NAME --out DIR | keys show FILE", &Run, false, &Help);

}  // namespace
