// X002 authentication signatures: ours on each request, the bank's on each
// response (checked with its certificate or its bare public key alike).
#include "crypto/xmlsignature.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicserrors.h"

namespace NEbics {
namespace {

constexpr const char* kFnSignXml = "CEBICS::_sSignXML";
constexpr const char* kFnVerify = "CEBICS::_bVerifXMLSigned";

}  // namespace

// Signs a copy of the request with the authentication certificate and places the signature in the
// header of the given root. Any root other than ebicsRequest is treated as
// ebicsNoPubKeyDigestsRequest. Any failure returns empty text with vResult set, which
// _bSignedExchange takes as failure.
std::string CEBICS::_sSignXML(const std::string& sDocumentUtf8, const std::string& sRoot,
                              CHostVariant& vResult) {
  NCrypto::CXmlSignatureGenerator gen;
  const char* pszPath =
      sRoot == "ebicsRequest" ? "ebicsRequest|header" : "ebicsNoPubKeyDigestsRequest|header";
  if (!m_authCert.pCertificate || !gen.bSetLocation(pszPath, 1) ||
      !gen.bSetCertificate(*m_authCert.pCertificate)) {
    SetToolkitError(vResult, kMsgUnexpected, gen.sLastError(), kFnSignXml, 2674);
    return "";
  }
  if (!gen.bAddReference("EBICS")) {
    SetToolkitError(vResult, kMsgUnexpected, gen.sLastError(), kFnSignXml, 2695);
    return "";
  }
  std::string sSigned = sDocumentUtf8;
  if (!gen.bSign(sSigned)) {
    SetToolkitError(vResult, kMsgUnexpected, gen.sLastError(), kFnSignXml, 2705);
    return "";
  }
  return sSigned;
}

// Checks the response's signature against the bank's authentication key held in m_bankAuth. Each
// failing step stores that object's last error and returns false, so true means that loading, key
// setup and verification all succeeded.
bool CEBICS::_bVerifXMLSigned(const std::string& sResponse, CHostVariant& vResult) {
  NCrypto::CXmlSignatureVerifier verifier;
  if (!verifier.bLoadSignature(sResponse)) {
    SetToolkitError(vResult, kMsgUnexpected, verifier.sLastError(), kFnVerify, 2730);
    return false;
  }
  NCrypto::CPublicKey key;
  if (!m_bankAuth.bPublicKey(key)) {
    SetToolkitError(vResult, kMsgUnexpected, key.sLastError(), kFnVerify, 2736);
    return false;
  }
  if (!verifier.bSetPublicKey(key)) {
    SetToolkitError(vResult, kMsgUnexpected, verifier.sLastError(), kFnVerify, 2742);
    return false;
  }
  if (!verifier.bVerify()) {
    SetToolkitError(vResult, kMsgUnexpected, verifier.sLastError(), kFnVerify, 2750);
    return false;
  }
  return true;
}

}  // namespace NEbics
