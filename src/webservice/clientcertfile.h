// A client certificate from a file, offered to servers that ask for one.
#pragma once
#include <string>
#include <vector>

#include "crypto/certificate.h"

namespace NWebService {

// PKCS#12 (with sPassword, usually empty) or PEM holding the certificate and
// its private key (the password then opens an encrypted key). False with a
// reason when the file cannot be read or holds no usable pair. The CA
// certificates the file also holds go to *paChain, to be sent with it.
bool bLoadClientCertificate(const std::string& sFile, const std::string& sPassword,
                            NCrypto::CCertificate& cert, std::string& sError,
                            std::vector<NCrypto::CCertificate>* paChain = nullptr);

}  // namespace NWebService
