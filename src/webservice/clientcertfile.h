// A client certificate from a file, offered to servers that ask for one.
#pragma once
#include <string>

#include "crypto/certificate.h"

namespace NWebService {

// PKCS#12 (with sPassword, usually empty) or PEM holding the certificate and
// its private key (the password then opens an encrypted key). False with a
// reason when the file cannot be read or holds no usable pair.
bool bLoadClientCertificate(const std::string& sFile, const std::string& sPassword,
                            NCrypto::CCertificate& cert, std::string& sError);

}  // namespace NWebService
