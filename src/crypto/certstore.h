// The user's certificate store: a folder of PEM files, one per certificate,
// each holding the certificate and its private key (mode 0600; the key may be
// encrypted, its passphrase being the smart-card PIN). Files are named after
// the certificate's SHA-1 thumbprint ("<40 hex digits>.pem"), but any *.pem
// file in the folder is searched.
//
// The folder is, in this order: the one given to the constructor (a host
// setting, for example WEBSERVICE_CERTSTORE), the environment variable
// WEBSERVICE_CERTSTORE, $XDG_CONFIG_HOME/webservice/certs, then
// ~/.config/webservice/certs.
//
// Trust roots for verifying peers are the system's CA bundle plus an optional
// extra CA file: the one given to SetExtraCaFile, else the environment
// variable WEBSERVICE_CAFILE.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/certificate.h"
#include "crypto/cryptoobject.h"

namespace NCrypto {

class CCertStore : public CCryptoObject {
 public:
  explicit CCertStore(std::string sFolder = "");
  static std::string sDefaultFolder();
  const std::string& sFolder() const { return m_sFolder; }

  // By SHA-1 thumbprint (hex, either case, ':' and spaces allowed).
  bool bFindByThumbprint(std::string_view sThumbprint, CCertificate& cert);
  // The first certificate with a private key, not expired, whose issuer
  // common name equals sIssuerCommonName (empty: any issuer) and whose key
  // usage includes every bit of dwKeyUsage (a certificate without the key
  // usage extension matches any).
  bool bFindByIssuerAndUsage(std::string_view sIssuerCommonName, std::uint32_t dwKeyUsage,
                             CCertificate& cert);
  // Writes "<thumbprint>.pem" with the certificate and its private key
  // (encrypted with sPassphrase when not empty), mode 0600, creating the
  // folder (mode 0700) when needed. An existing file is replaced.
  bool bAdd(CCertificate& cert, std::string_view sPassphrase = "");
  // Thumbprints of every certificate in the store.
  std::vector<std::string> aThumbprints();

  // Trust roots.
  static void SetExtraCaFile(std::string sPath);
  static std::string sExtraCaFile();
  // Checks the certificate's chain against the trust roots (plus
  // sIntermediates, PEM) at the current time.
  bool bVerifyChain(const CCertificate& cert, std::string_view sIntermediatesPem = "");

 private:
  bool bLoadFile(const std::string& sPath, CCertificate& cert);
  std::vector<std::string> aPemFiles();

  std::string m_sFolder;
};

}  // namespace NCrypto
