#include "net/tlsclientcert.h"

#include <algorithm>

#include "crypto/certstore.h"
#include "net/tlschannel.h"

namespace NNetDialogue {

namespace {

bool bCandidate(NCrypto::CCertificate& cert) {
  return cert.bHasPrivateKey() && !cert.bExpired() && bUsableForClientAuth(cert) && cert.bUnlockPrivateKey();
}

}  // namespace

// Issued by a CA the server lists, else any usable certificate of the store,
// else a new self-signed one that is added to the store.
std::int32_t CTLSChannel::nDefaultClientCert(NCrypto::CCertificate& cert,
                                             const std::vector<std::string>& aIssuers, bool bRequired) {
  if (!bRequired) return kSecNoClientCert;
  NCrypto::CCertStore store;
  std::vector<NCrypto::CCertificate> aUsable;
  for (const std::string& sThumbprint : store.aThumbprints()) {
    NCrypto::CCertificate c;
    if (store.bFindByThumbprint(sThumbprint, c) && bCandidate(c)) aUsable.push_back(c);
  }
  for (auto& c : aUsable) {
    if (std::find(aIssuers.begin(), aIssuers.end(), c.sIssuer()) != aIssuers.end()) {
      cert = c;
      return kSecOk;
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
