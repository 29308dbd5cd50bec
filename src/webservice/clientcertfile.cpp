#include "webservice/clientcertfile.h"

#include "http/mimeentity.h"
#include "net/tlsclientcert.h"

namespace NWebService {

bool bLoadClientCertificate(const std::string& sFile, const std::string& sPassword,
                            NCrypto::CCertificate& cert, std::string& sError,
                            std::vector<NCrypto::CCertificate>* paChain) {
  std::string sData;
  if (!NHTTP::bReadFile(sFile, sData)) return sError = "cannot read " + sFile, false;
  bool bPem = sData.find("-----BEGIN") != std::string::npos;
  if (bPem) {
    if (!cert.bLoadFromBytes(sData)) return sError = sFile + ": " + cert.sLastError(), false;
    cert.SetEncryptedKey(sData);
    cert.SetSmartCardPin(sPassword);
  } else if (!cert.bLoadPkcs12(sData, sPassword)) {
    return sError = sFile + ": " + cert.sLastError(), false;
  }
  if (!cert.bUnlockPrivateKey()) return sError = sFile + ": " + cert.sLastError(), false;
  if (paChain && !NNetDialogue::bReadCertificateChain(sData, sPassword, *paChain, sError))
    return sError = sFile + ": " + sError, false;
  return true;
}

}  // namespace NWebService
