// Cryptographically strong random bytes from the operating system's generator
// (through OpenSSL's DRBG).
#pragma once
#include <cstddef>
#include <string>

namespace NCrypto {

// nCount random bytes; false (and sOut empty) only when the generator fails.
bool bRandomBytes(std::size_t nCount, std::string& sOut);
// 16 random bytes: as bytes (the EBICS transaction key) and as 32 upper-case
// hex digits (the EBICS nonce). Empty when the generator fails.
std::string sRandom16();
std::string sRandom16Hex();

}  // namespace NCrypto
