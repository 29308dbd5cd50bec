// Client certificates for the TLS channel: which certificates of the user's
// store may authenticate a client, and the self-signed one made when the
// user has none. CTLSChannel::nDefaultClientCert (tlsclientcert.cpp) chooses.
#pragma once
#include <string>
#include <vector>

#include "crypto/certificate.h"

namespace NNetDialogue {

// True when the certificate's key usages allow TLS client authentication.
bool bUsableForClientAuth(const NCrypto::CCertificate& cert);
// An RSA 2048 key and a self-signed SHA-256 certificate for sCommonName,
// usable for client authentication, valid from now.
bool bCreateClientCertificate(const std::string& sCommonName, NCrypto::CCertificate& cert,
                              std::string& sError);
// The names (in the form the server's list of CAs is given) of the CAs above
// the certificate: its issuer, then the issuer's issuer as far as the
// certificates of the PEM files let the chain be followed.
std::vector<std::string> aIssuerChainNames(const NCrypto::CCertificate& cert,
                                           const std::vector<std::string>& aPemFiles);
// "<user> at <DNS name of this computer>", or "localuser" when no name can
// be built.
std::string sLocalUserAtHost();

}  // namespace NNetDialogue
