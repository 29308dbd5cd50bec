// Test certificates made with the openssl command line (EC P-256 keys, which
// are quick to make).
#include <string>
#include <vector>

#include "tests/support/tlspeers.h"

namespace NTestSupport {

namespace {

// One certificate to make. Its files are named from pszName and signed with the authority files
// named by pszIssuer. pszSubject is its subject, pszExtensions is written to an extension file for
// openssl x509, and pszDays is its validity.
struct SLeaf {
  const char* pszName;
  const char* pszIssuer;
  const char* pszSubject;
  const char* pszExtensions;
  const char* pszDays;  // "-1" makes a certificate whose validity has ended
};

constexpr SLeaf kLeaves[] = {
    {"server", "ca", "/CN=localhost",
     "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n", "3650"},
    {"wildcard", "ca", "/CN=wildcard", "subjectAltName=DNS:*.test.example\nextendedKeyUsage=serverAuth\n",
     "3650"},
    {"wronghost", "ca", "/CN=other.example",
     "subjectAltName=DNS:other.example\nextendedKeyUsage=serverAuth\n", "3650"},
    {"expired", "ca", "/CN=localhost",
     "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n", "-1"},
    {"untrusted", "otherca", "/CN=localhost",
     "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n", "3650"},
    {"client", "clientca", "/CN=WS test client", "extendedKeyUsage=clientAuth\nkeyUsage=digitalSignature\n",
     "3650"},
};

// Arguments for openssl req that make a new P-256 key, unencrypted because of -nodes, written to
// sKey.
std::vector<std::string> NewKey(const std::string& sKey) {
  return {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", sKey};
}

// A self-signed authority: <name>.key and <name>.pem with the subject "/CN=WS test <name>", valid
// for 3650 days.
bool bMakeAuthority(const std::string& sDir, const std::string& sName, std::string& sError) {
  std::vector<std::string> a = {"openssl", "req", "-x509"};
  for (auto& s : NewKey(sDir + "/" + sName + ".key")) a.push_back(s);
  for (const char* psz : {"-days", "3650", "-subj"}) a.push_back(psz);
  a.push_back("/CN=WS test " + sName);
  a.push_back("-out");
  a.push_back(sDir + "/" + sName + ".pem");
  return bRunProgram(a, &sError);
}

// Two openssl runs. First, req writes <name>.key and a signing request <name>.csr. Then x509 signs
// the request with the issuer's .pem and .key, applying <name>.ext. The issuer's files must
// already exist in sDir.
bool bMakeLeaf(const std::string& sDir, const SLeaf& leaf, int nSerial, std::string& sError) {
  std::string sBase = sDir + "/" + leaf.pszName, sIssuer = sDir + "/" + leaf.pszIssuer;
  std::vector<std::string> aReq = {"openssl", "req", "-new"};
  for (auto& s : NewKey(sBase + ".key")) aReq.push_back(s);
  for (std::string s :
       {std::string("-subj"), std::string(leaf.pszSubject), std::string("-out"), sBase + ".csr"}) {
    aReq.push_back(s);
  }
  if (!bRunProgram(aReq, &sError) || !bWriteFile(sBase + ".ext", leaf.pszExtensions)) return false;
  return bRunProgram({"openssl", "x509", "-req", "-in", sBase + ".csr", "-CA", sIssuer + ".pem", "-CAkey",
                      sIssuer + ".key", "-set_serial", std::to_string(nSerial), "-days", leaf.pszDays,
                      "-extfile", sBase + ".ext", "-out", sBase + ".pem"},
                     &sError);
}

}  // namespace

// Needs clientca from bMakeTestCertificates in the same folder. The intermediate is made first
// because it signs chainclient. Both go through bMakeLeaf with serials 2001 and 2002, apart from
// the 1001 to 1006 of the other leaves.
bool bMakeChainCertificates(const std::string& sFolder, std::string& sError) {
  const SLeaf kChain[] = {
      {"clientsubca", "clientca", "/CN=WS test client intermediate",
       "basicConstraints=critical,CA:TRUE,pathlen:0\nkeyUsage=critical,keyCertSign,cRLSign\n", "3650"},
      {"chainclient", "clientsubca", "/CN=WS test chained client",
       "extendedKeyUsage=clientAuth\nkeyUsage=digitalSignature\n", "3650"},
  };
  int nSerial = 2000;
  for (const SLeaf& leaf : kChain) {
    if (!bMakeLeaf(sFolder, leaf, ++nSerial, sError)) return false;
  }
  const std::string sBase = sFolder + "/chainclient";
  // The order is the leaf, then the intermediate, then the root, then the leaf's key.
  std::string sBundle = sReadFile(sBase + ".pem") + sReadFile(sFolder + "/clientsubca.pem") +
                        sReadFile(sFolder + "/clientca.pem") + sReadFile(sBase + ".key");
  return bWriteFile(sBase + "-bundle.pem", sBundle) &&
         bRunProgram(
             {"openssl", "pkcs12", "-export", "-in", sBase + ".pem", "-inkey", sBase + ".key", "-certfile",
              sFolder + "/clientsubca.pem", "-passout", "pass:chain", "-out", sBase + ".p12"},
             &sError);
}

// Authorities come first, since every leaf is signed with one of them. The function stops at the
// first failure; a failed openssl run leaves its output in sError.
bool bMakeTestCertificates(const std::string& sFolder, std::string& sError) {
  for (const char* psz : {"ca", "otherca", "clientca"}) {
    if (!bMakeAuthority(sFolder, psz, sError)) return false;
  }
  int nSerial = 1000;
  for (const SLeaf& leaf : kLeaves) {
    if (!bMakeLeaf(sFolder, leaf, ++nSerial, sError)) return false;
  }
  return true;
}

}  // namespace NTestSupport
