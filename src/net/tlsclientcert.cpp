#include "net/tlsclientcert.h"

#include <algorithm>
#include <filesystem>

#include "crypto/certstore.h"
#include "net/tlschannel.h"

namespace NNetDialogue {

namespace {

bool bCandidate(NCrypto::CCertificate& cert) {
  return cert.bHasPrivateKey() && !cert.bExpired() && bUsableForClientAuth(cert) && cert.bUnlockPrivateKey();
}

// Where the CAs between a certificate and the server's listed ones may be:
// the store's own PEM files and the extra CA file.
std::vector<std::string> aChainFiles(const NCrypto::CCertStore& store) {
  std::vector<std::string> a;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(store.sFolder(), ec))
    if (e.path().extension() == ".pem" && e.is_regular_file(ec)) a.push_back(e.path().string());
  std::sort(a.begin(), a.end());
  std::string sExtra = NCrypto::CCertStore::sExtraCaFile();
  if (!sExtra.empty()) a.push_back(sExtra);
  return a;
}

// Issued by a listed CA directly, or through intermediates under one.
bool bUnderListedCa(const NCrypto::CCertificate& cert, const std::vector<std::string>& aIssuers,
                    const std::vector<std::string>& aFiles) {
  if (std::find(aIssuers.begin(), aIssuers.end(), cert.sIssuer()) != aIssuers.end()) return true;
  for (const std::string& sName : aIssuerChainNames(cert, aFiles))
    if (std::find(aIssuers.begin(), aIssuers.end(), sName) != aIssuers.end()) return true;
  return false;
}

}  // namespace

// Issued (directly or through intermediates) by a CA the server lists, else any usable certificate of the
// store, else a new self-signed one that is added to the store.
std::int32_t CTLSChannel::nDefaultClientCert(NCrypto::CCertificate& cert,
                                             const std::vector<std::string>& aIssuers, bool bRequired) {
  if (!bRequired) return kSecNoClientCert;
  NCrypto::CCertStore store;
  std::vector<NCrypto::CCertificate> aUsable;
  for (const std::string& sThumbprint : store.aThumbprints()) {
    NCrypto::CCertificate c;
    if (store.bFindByThumbprint(sThumbprint, c) && bCandidate(c)) aUsable.push_back(c);
  }
  if (!aIssuers.empty() && !aUsable.empty()) {
    const std::vector<std::string> aFiles = aChainFiles(store);
    for (auto& c : aUsable) {
      if (bUnderListedCa(c, aIssuers, aFiles)) {
        cert = c;
        return kSecOk;
      }
    }
  }
  if (!aUsable.empty()) {
    cert = aUsable.front();
    return kSecOk;
  }
  std::string sError;
  if (!bCreateClientCertificate(sLocalUserAtHost(), cert, sError) || !store.bAdd(cert))
    return kSecNoClientCert;
  return kSecOk;
}

}  // namespace NNetDialogue
