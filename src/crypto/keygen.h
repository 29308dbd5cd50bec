// Creation of RSA key pairs with self-signed X.509 certificates (subscriber
// keys for EBICS, test peers, a TLS client's fallback certificate).
#pragma once
#include <cstdint>
#include <string>

#include "crypto/certificate.h"

namespace NCrypto {

struct SSelfSignedRequest {
  std::string sCommonName;    // UTF-8
  std::string sOrganisation;  // optional
  std::string sCountry;       // optional, two letters
  int nBits = 2048;
  int nDays = 3 * 365;                                   // validity from now
  std::uint32_t dwKeyUsage = kKeyUsageDigitalSignature;  // kKeyUsage... bits, marked critical
};

// A fresh key pair and a self-signed SHA-256 certificate with a random
// positive serial number. False with sError filled on failure.
bool bCreateSelfSigned(const SSelfSignedRequest& req, CCertificate& cert, std::string& sError);

}  // namespace NCrypto
