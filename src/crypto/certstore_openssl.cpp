/*
 * Keeps certificates in a folder of PEM files and finds them by thumbprint or by issuer and key
 * usage. Each search lists the folder's *.pem files in sorted order and loads every candidate
 * through bLoadFile. bLoadFile reads the certificate and hands the private key to the
 * CCertificate, either decoded or as encrypted PEM. bAdd writes the same layout back through a
 * temporary file renamed into place. The extra CA file path is process-wide and guarded by a
 * mutex, and each chain check builds a fresh trust store.
 */
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "crypto/base64.h"
#include "crypto/certstore.h"
#include "crypto/openssl_handles.h"
#include "hostbridge/settingnames.h"

namespace NCrypto {
namespace {
namespace fs = std::filesystem;

// Guards g_sExtraCaFile, which every CCertStore and thread shares.
std::mutex g_mutex;
std::string g_sExtraCaFile;

std::string Env(const char* psz) {
  const char* p = std::getenv(psz);
  return p ? p : "";
}

bool ReadFile(const std::string& sPath, std::string& s) {
  std::ifstream f(sPath, std::ios::binary);
  if (!f) return false;
  std::ostringstream o;
  o << f.rdbuf();
  s = o.str();
  return true;
}

// Writes with mode 0600 from the start, so the key is never readable by others.
bool WritePrivateFile(const std::string& sPath, const std::string& s, std::string& sError) {
  std::string sTmp = sPath + ".tmp";
  // Writes "<path>.tmp" first and renames it over the target, so readers see either the old file
  // or the complete new one. The mode given to open applies only when it creates the file, hence
  // the fchmod for a leftover temporary file.
  int fd = ::open(sTmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return sError = sTmp + ": " + std::strerror(errno), false;
  ::fchmod(fd, 0600);
  std::size_t nDone = 0;
  while (nDone < s.size()) {
    ssize_t n = ::write(fd, s.data() + nDone, s.size() - nDone);
    // Interrupted writes are retried. Any other error, or a write of zero bytes, ends with the
    // temporary file removed.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sError = sTmp + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(sTmp.c_str());
      return false;
    }
    nDone += static_cast<std::size_t>(n);
  }
  // On a close or rename failure, errno describes that call; the temporary file is removed and the
  // target is left as it was.
  if (::close(fd) != 0 || ::rename(sTmp.c_str(), sPath.c_str()) != 0) {
    sError = sPath + ": " + std::strerror(errno);
    ::unlink(sTmp.c_str());
    return false;
  }
  return true;
}

// The private key block of a PEM file, or "".
std::string KeyBlock(const std::string& s) {
  // 11 is the length of "-----BEGIN ", and the label runs up to the next "-----". Labels such as
  // "PRIVATE KEY", "ENCRYPTED PRIVATE KEY" or "RSA PRIVATE KEY" qualify; certificate blocks are
  // skipped.
  for (std::size_t b = s.find("-----BEGIN "); b != std::string::npos; b = s.find("-----BEGIN ", b + 1)) {
    std::size_t eol = s.find("-----", b + 11);
    if (eol == std::string::npos) break;
    std::string sLabel = s.substr(b + 11, eol - b - 11);
    if (sLabel.find("PRIVATE KEY") == std::string::npos) continue;
    std::size_t e = s.find("-----END " + sLabel + "-----", eol);
    if (e == std::string::npos) break;
    // The block ends after "-----END " (9 characters), the label and "-----" (5 characters). For
    // the label "PRIVATE KEY" (11 characters) that is 25 characters past e. The trailing newline
    // is not included.
    return s.substr(b, e + sLabel.size() + 14 - b);
  }
  return {};
}
}  // namespace

CCertStore::CCertStore(std::string sFolder)
    : m_sFolder(sFolder.empty() ? sDefaultFolder() : std::move(sFolder)) {}

std::string CCertStore::sDefaultFolder() {
  // Tries the environment variable, then $XDG_CONFIG_HOME, then $HOME. With neither of the last
  // two set, the path becomes "./.config/webservice/certs", relative to the working directory.
  std::string s = Env(NSettings::kWebServiceCertStore);
  if (!s.empty()) return s;
  s = Env("XDG_CONFIG_HOME");
  if (!s.empty()) return s + "/webservice/certs";
  s = Env("HOME");
  return (s.empty() ? std::string(".") : s) + "/.config/webservice/certs";
}

std::vector<std::string> CCertStore::aPemFiles() {
  std::vector<std::string> a;
  std::error_code ec;
  // Errors are absorbed by ec, so a missing or unreadable folder yields an empty list; subfolders
  // are skipped.
  for (const auto& e : fs::directory_iterator(m_sFolder, ec))
    if (e.path().extension() == ".pem" && e.is_regular_file(ec)) a.push_back(e.path().string());
  // Sorting makes "first match" searches depend on file names rather than on directory order.
  std::sort(a.begin(), a.end());
  return a;
}

// The certificate, and the private key: decoded now when it is not
// encrypted, otherwise kept as PEM until the PIN is known.
bool CCertStore::bLoadFile(const std::string& sPath, CCertificate& cert) {
  std::string s;
  if (!ReadFile(sPath, s)) return false;
  // The certificate is parsed from the whole file. The key block is cut out separately, and the
  // file's text is then wiped.
  bool bOk = cert.bLoadFromBytes(s);
  std::string sKey = KeyBlock(s);
  OPENSSL_cleanse(s.data(), s.size());
  if (bOk && !sKey.empty()) {
    BIO* pBio = NewReadBio(sKey);
    // A block marked "ENCRYPTED" is not opened now. A block that fails to parse without a
    // passphrase is also kept as encrypted PEM, to be tried with the PIN later.
    bool bEncrypted = sKey.find("ENCRYPTED") != std::string::npos;
    EVP_PKEY* pKey =
        bEncrypted ? nullptr : PEM_read_bio_PrivateKey(pBio, nullptr, nullptr, const_cast<char*>(""));
    BIO_free(pBio);
    // SetHandles keeps the parsed certificate but replaces the key state with one that holds the
    // decoded key.
    if (pKey)
      cert.SetHandles(cert.pCertHandle(), WrapKey(pKey));
    else
      cert.SetEncryptedKey(sKey);
  }
  OPENSSL_cleanse(sKey.data(), sKey.size());
  // The result reflects only the certificate; a missing or unreadable key does not fail the load.
  return bOk;
}

bool CCertStore::bFindByThumbprint(std::string_view sThumbprint, CCertificate& cert) {
  BeginCall();
  std::string sRaw;
  // Exactly 20 bytes are required. Re-encoding them gives the canonical upper-case form, so
  // "ab:cd..." and "ABCD..." match the same certificate.
  if (!bHexDecode(sThumbprint, sRaw) || sRaw.size() != 20)
    return Fail("empreinte de certificat invalide: " + std::string(sThumbprint));
  std::string sWanted = sHexEncode(sRaw);
  // The file named after the thumbprint first, then every other file.
  std::vector<std::string> aFiles = {m_sFolder + "/" + sWanted + ".pem"};
  // The file named after the thumbprint is tried first. It appears again in the listing, and every
  // other file is searched as well, so a certificate stored under any name is still found.
  for (auto& f : aPemFiles()) aFiles.push_back(f);
  for (const auto& f : aFiles) {
    CCertificate c;
    if (bLoadFile(f, c) && c.sThumbprintSha1() == sWanted) {
      // The first certificate with the right thumbprint ends the search, even when it has no key.
      if (!c.bHasPrivateKey()) return Fail("certificat " + sWanted + " trouvé sans clé privée");
      cert = c;
      return true;
    }
  }
  // Failed parses of other files leave OpenSSL errors queued; they are discarded before reporting.
  ERR_clear_error();
  return Fail("certificat " + sWanted + " introuvable dans le magasin " + m_sFolder);
}

bool CCertStore::bFindByIssuerAndUsage(std::string_view sIssuerCommonName, std::uint32_t dwKeyUsage,
                                       CCertificate& cert) {
  BeginCall();
  for (const auto& f : aPemFiles()) {
    CCertificate c;
    // The key only has to be present, not unlocked; expiry is judged at the current time.
    if (!bLoadFile(f, c) || !c.bHasPrivateKey() || c.bExpired()) continue;
    if (!sIssuerCommonName.empty() && c.sIssuerCommonName() != sIssuerCommonName) continue;
    // Every requested bit must be set. For example, mask 0x80 matches usage 0xA0, mask 0xA0 does
    // not match 0x80, and mask 0 matches any certificate.
    if ((c.dwKeyUsage() & dwKeyUsage) != dwKeyUsage) continue;
    cert = c;
    return true;
  }
  ERR_clear_error();
  return Fail("aucun certificat de l'émetteur \"" + std::string(sIssuerCommonName) +
              "\" pour cet usage dans le magasin " + m_sFolder);
}

bool CCertStore::bAdd(CCertificate& cert, std::string_view sPassphrase) {
  BeginCall();
  if (!cert.bIsLoaded()) return Fail("aucun certificat à ajouter");
  std::string sKey = cert.sPrivateKeyPem(sPassphrase);
  // An empty key PEM means there is no usable key; the certificate's own last error carries the
  // reason.
  if (sKey.empty()) return Fail(cert.sLastError());
  std::error_code ec;
  // Succeeds without change when the folder already exists; the chmod below restricts the folder
  // to its owner either way.
  fs::create_directories(m_sFolder, ec);
  if (ec) return OPENSSL_cleanse(sKey.data(), sKey.size()), Fail(m_sFolder + ": " + ec.message());
  ::chmod(m_sFolder.c_str(), 0700);
  // The certificate comes first and the key after it, the layout bLoadFile reads back. The file
  // name comes from the thumbprint, so bFindByThumbprint tries this file first.
  std::string sAll = cert.sPem() + sKey, sError;
  OPENSSL_cleanse(sKey.data(), sKey.size());
  bool bOk = WritePrivateFile(m_sFolder + "/" + cert.sThumbprintSha1() + ".pem", sAll, sError);
  OPENSSL_cleanse(sAll.data(), sAll.size());
  return bOk ? true : Fail(sError);
}

std::vector<std::string> CCertStore::aThumbprints() {
  std::vector<std::string> a;
  for (const auto& f : aPemFiles()) {
    CCertificate c;
    if (bLoadFile(f, c)) a.push_back(c.sThumbprintSha1());
  }
  ERR_clear_error();
  return a;
}

void CCertStore::SetExtraCaFile(std::string sPath) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sExtraCaFile = std::move(sPath);
}

std::string CCertStore::sExtraCaFile() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An empty setting falls back to the environment variable on each call.
  return g_sExtraCaFile.empty() ? Env(NSettings::kWebServiceCaFile) : g_sExtraCaFile;
}

bool CCertStore::bVerifyChain(const CCertificate& cert, std::string_view sIntermediatesPem) {
  BeginCall();
  if (!cert.bIsLoaded()) return Fail("aucun certificat à vérifier");
  std::string sError;
  X509_STORE* pStore = NewTrustStore(sError);
  if (!pStore) return Fail(sError);
  STACK_OF(X509)* pChain = sk_X509_new_null();
  BIO* pBio = NewReadBio(sIntermediatesPem);
  while (X509* p = PEM_read_bio_X509(pBio, nullptr, nullptr, nullptr)) sk_X509_push(pChain, p);
  BIO_free(pBio);
  // Reading stops at the first failed PEM read, which leaves an error queued even for a
  // well-formed list. An empty string gives no intermediates.
  ERR_clear_error();  // the end of the PEM list
  X509_STORE_CTX* pCtx = X509_STORE_CTX_new();
  // The intermediates serve only as untrusted helpers for building the path; only the trust
  // store's roots anchor it.
  bool bOk = pCtx && X509_STORE_CTX_init(pCtx, pStore, cert.pCertHandle()->pCert, pChain) &&
             X509_verify_cert(pCtx) == 1;
  // sError takes the text of the verification error code.
  if (!bOk && pCtx) sError = X509_verify_cert_error_string(X509_STORE_CTX_get_error(pCtx));
  X509_STORE_CTX_free(pCtx);
  // The chain stack owns its certificates and frees each one.
  sk_X509_pop_free(pChain, X509_free);
  X509_STORE_free(pStore);
  return bOk ? true : Fail("chaîne de certificats non vérifiée: " + sError);
}

}  // namespace NCrypto
