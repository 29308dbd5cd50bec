#include "webservice/clientcertfile.h"

#include "foundation/codepage.h"
#include "http/mimeentity.h"
#include "net/tlsclientcert.h"

namespace NWebService {
namespace {

// The toolkit's reasons are UTF-8; the error goes out in the host's code
// page, and left as UTF-8 it would be converted a second time on its way out.
std::string sReason(const std::string& sFile, const std::string& sToolkitText) {
  return sFile + ": " + (NText::IsValidUtf8(sToolkitText) ? NText::Utf8ToAnsi(sToolkitText) : sToolkitText);
}

}  // namespace

bool bLoadClientCertificate(const std::string& sFile, const std::string& sPassword,
                            NCrypto::CCertificate& cert, std::string& sError,
                            std::vector<NCrypto::CCertificate>* paChain) {
  std::string sData;
  if (!NHTTP::bReadFile(sFile, sData)) return sError = "cannot read " + sFile, false;
  bool bPem = sData.find("-----BEGIN") != std::string::npos;
  if (bPem) {
    if (!cert.bLoadFromBytes(sData)) return sError = sReason(sFile, cert.sLastError()), false;
    cert.SetEncryptedKey(sData);
    cert.SetSmartCardPin(sPassword);
  } else if (!cert.bLoadPkcs12(sData, sPassword)) {
    return sError = sReason(sFile, cert.sLastError()), false;
  }
  if (!cert.bUnlockPrivateKey()) return sError = sReason(sFile, cert.sLastError()), false;
  if (paChain && !NNetDialogue::bReadCertificateChain(sData, sPassword, *paChain, sError))
    return sError = sReason(sFile, sError), false;
  return true;
}

}  // namespace NWebService
