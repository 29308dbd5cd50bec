// The public-key digests EBICS sends (BankPubKeyDigests, EncryptionPubKeyDigest,
// the INI/HIA letters): SHA-256 either over a certificate's DER or over the
// text "<exponent> <modulus>", each in lower-case hexadecimal without leading
// zeros (exponent 65537 is written "10001").
#pragma once
#include <string>
#include <string_view>

#include "crypto/certificate.h"
#include "crypto/publickey.h"

namespace NCrypto {

// "10001 c0ffee..." for the key; empty when no key is loaded.
std::string sEbicsKeyDigestText(const CPublicKey& key);
// Raw 32-byte SHA-256 of that text; empty when no key is loaded.
std::string sEbicsPublicKeyDigest(const CPublicKey& key);
// Raw 32-byte SHA-256 of the certificate's DER; empty when not loaded.
std::string sEbicsCertificateDigest(const CCertificate& cert);

}  // namespace NCrypto
