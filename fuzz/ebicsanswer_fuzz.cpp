// libFuzzer harness for the path a bank's answer takes: the XML parse and
// the return codes as the client checks them, the fixed places the client
// reads (header/static, header/mutable, body, each once), the signature
// check against a bank key, and the order data decoding (base64, AES,
// inflation with its size cap). The first byte picks how the rest is used:
// even, as the answer's text; odd, as the order data text of an answer.
// fuzz-sources: src/ebics/*.cpp src/rest/*.cpp src/http/*.cpp src/net/*.cpp src/json/*.cpp
// fuzz-sources: src/xml/*.cpp src/crypto/*.cpp src/foundation/*.cpp src/hostbridge/*.cpp
// fuzz-sources: src/resources/*.cpp build-fuzz/generated/*.cpp
// fuzz-pkg: libxml-2.0 libssl libcrypto zlib libdeflate libpsl
// fuzz-link: -lcpprest
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crypto/aes.h"
#include "crypto/certificate.h"
#include "crypto/compress.h"
#include "crypto/keygen.h"
#include "crypto/publickey.h"
#include "crypto/xmlsignature.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicsresponse.h"
#include "xml/xmldocument.h"

namespace {

struct SFixture {
  NCrypto::CPublicKey bankKey;
  bool bHasKey = false;
  SFixture() {
    NCrypto::SSelfSignedRequest req;
    req.sCommonName = "Fuzz Bank";
    NCrypto::CCertificate cert;
    std::string sError;
    bHasKey = NCrypto::bCreateSelfSigned(req, cert, sError) && cert.bExportPublicKey(bankKey);
  }
};

SFixture& Fixture() {
  static SFixture f;
  return f;
}

void ReadPlaces(NXml::CXmlDocument& doc) {
  NEbics::SResponseView view;
  if (!NEbics::bReadResponseView(doc, view)) return;
  bool bDuplicate = false;
  for (const char* psz : {"TransactionID", "NumSegments", "OrderID"})
    NEbics::sUniqueChildText(doc, view.iStatic, psz, bDuplicate);
  for (const char* psz : {"TransactionPhase", "SegmentNumber", "ReturnCode", "ReportText"})
    NEbics::sUniqueChildText(doc, view.iMutable, psz, bDuplicate);
  std::uint32_t iTransfer =
      view.iBody ? NEbics::nUniqueChild(doc, view.iBody, "DataTransfer", bDuplicate) : 0;
  std::uint32_t iInfo =
      iTransfer ? NEbics::nUniqueChild(doc, iTransfer, "DataEncryptionInfo", bDuplicate) : 0;
  NEbics::sUniqueChildText(doc, iInfo, "TransactionKey", bDuplicate);
  NEbics::sUniqueChildText(doc, iTransfer, "OrderData", bDuplicate);
  NEbics::bHasAuthenticate(doc, view.iHeader);
}

// AES-128 with a fixed key, then inflation capped at 1 MiB, as the client
// decodes order data once the transaction key is known.
void DecodeOrderData(const std::string& sBase64) {
  NCrypto::CAes aes;
  std::string sCompressed, sPlain;
  if (aes.bSetKey(std::string(16, 'k'), 128) && aes.bDecryptFromBase64(sBase64, sCompressed)) {
    NCrypto::CCompressor zip;
    zip.SetMaxOutput(1 << 20);
    zip.bDecompress(sCompressed, sPlain);
    if (sPlain.size() > (1u << 20)) std::abort();
  }
  NCrypto::CCompressor raw;
  raw.SetMaxOutput(1 << 20);
  std::string sOut;
  raw.bDecompress(sBase64, sOut);
  if (sOut.size() > (1u << 20)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  const std::string sText(reinterpret_cast<const char*>(pData) + 1, nSize - 1);
  if (pData[0] & 1) {
    DecodeOrderData(sText);
    return 0;
  }
  NEbics::CEBICS client(nullptr);
  NXml::CXmlDocument doc;
  long nCode = 0;
  CHostVariant vResult;
  client._bReturnCodeOk(sText, nullptr, doc, nCode, vResult);
  ReadPlaces(doc);
  NXml::CXmlDocument hev;
  client._bReturnCodeOk(sText, "SystemReturnCode", hev, nCode, vResult);
  SFixture& f = Fixture();
  if (f.bHasKey) {
    NCrypto::CXmlSignatureVerifier verifier;
    // A signature no key of ours made: it must never verify.
    if (verifier.bLoadSignature(sText) && verifier.bSetPublicKey(f.bankKey) && verifier.bVerify())
      std::abort();
  }
  return 0;
}
