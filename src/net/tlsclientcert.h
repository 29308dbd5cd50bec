// Client certificates for the TLS channel: which certificates of the user's
// store may authenticate a client, and the self-signed one made when the
// user has none. CTLSChannel::nDefaultClientCert (tlsclientcert.cpp) chooses.
#pragma once
#include <string>
#include <string_view>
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
// The CA certificates a client certificate file carries besides its own
// certificate: the certificates after the first of a PEM file, or the CA
// certificates of a PKCS#12 file (opened with sPassword). False with a
// reason when the file cannot be read as either.
bool bReadCertificateChain(std::string_view sData, std::string_view sPassword,
                           std::vector<NCrypto::CCertificate>& aChain, std::string& sError);
// Of the certificates of aPool, those that lead from cert to its root, in
// that order, without the self-signed root itself.
std::vector<NCrypto::CCertificate> aPathToRoot(const NCrypto::CCertificate& cert,
                                               const std::vector<NCrypto::CCertificate>& aPool);
// "<user> at <DNS name of this computer>", or "localuser" when no name can
// be built.
std::string sLocalUserAtHost();

}  // namespace NNetDialogue
