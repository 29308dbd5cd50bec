// Shared fixture of the crypto tests: a temporary folder with keys and
// certificates made by the openssl command line, and helpers to run the
// independent tools (openssl, Debian's python3 with lxml and cryptography).
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace NCryptoTest {

inline constexpr const char* kPython = "/usr/bin/python3";

// The per-process temporary folder (created on first use, removed at exit).
const std::string& sTempDir();
std::string sPath(const std::string& sName);  // sTempDir() + "/" + sName

std::string sReadFile(const std::string& sPath);
void WriteFile(const std::string& sPath, const std::string& sData);
// Runs a shell command line (stdout and stderr to a log in the temp folder);
// returns its exit status.
int nRun(const std::string& sCommand);
// Runs a python script given as text, with arguments; returns the status.
int nPython(const std::string& sScript, const std::string& sArgs = "");

// Files made once by the openssl command line:
//   bank.key (RSA 2048, PKCS#8), bank.crt/.der (self-signed, CN "Test Bank",
//   serial 1234567890123456789), bank.p12 (empty password, current
//   algorithms), bank-legacy.p12 (empty password, -legacy), bank-secret.p12
//   (password "secret"), spki.pem (its public key, SubjectPublicKeyInfo).
void MakeOpenSslFiles();

// About nBytes of text shaped like a payment file (credit transfer records,
// CR LF line ends), for the compression tests.
std::string PaymentLikeText(std::size_t nBytes);

}  // namespace NCryptoTest
