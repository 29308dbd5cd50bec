// Order data documents the client sends (SignaturePubKeyOrderData,
// HIARequestOrderData, UserSignatureData), their key information, and the
// A005 order signature with its H005 DataDigest.
#include "crypto/base64.h"
#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "crypto/xmlscan.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicsdocbuild.h"
#include "ebics/ebicserrors.h"
#include "ebics/ebicssigneddigest.h"

namespace NEbics {
namespace {

using NXml::CXmlDocument;

constexpr const char* kFnAddX509Data = "CEBICS::__bAddX509Data";
constexpr const char* kFnSignData = "CEBICS::_sSignData";

// These are bits of the nSelection mask, and both may be set.
constexpr int kSelectX509Data = 1;
constexpr int kSelectPubKeyValue = 2;

// The root gets the default namespace, the ds and xsi prefixes, and a schemaLocation of "namespace
// file".
void SetOrderDataRootAttributes(CXmlDocument& doc, const std::string& sNs, const std::string& sSchemaFile) {
  std::uint32_t iRoot = doc.nGetMainPos();
  doc.SetAttribute(iRoot, "xmlns", sNs);
  doc.SetAttribute(iRoot, "xmlns:ds", kDsNamespace);
  doc.SetAttribute(iRoot, "xmlns:xsi", kXsiNamespace);
  doc.SetAttribute(iRoot, "xsi:schemaLocation", sNs + " " + sSchemaFile);
}

std::string sDocumentUtf8(const CXmlDocument& doc) {
  std::string s;
  doc.GetDocument(s);
  return s;
}

}  // namespace

// Writes inside the current element. X509Data needs a certificate, while PubKeyValue works with
// any pair that yields a public key. On error the document is left half written, and callers
// return "".
bool CEBICS::__bAddX509Data(CXmlDocument& doc, const SKeyPair& key, int nSelection, CHostVariant& vResult) {
  if (nSelection & kSelectX509Data) {
    if (!key.pCertificate) {
      SetToolkitError(vResult, kMsgUnexpected, "", kFnAddX509Data, 2460);
      return false;
    }
    const NCrypto::CCertificate& cert = *key.pCertificate;
    Enter(doc, "ds:X509Data");
    Enter(doc, "ds:X509IssuerSerial");
    // Only the issuer's common name is written, behind "CN=".
    Child(doc, "ds:X509IssuerName", "CN=" + cert.sIssuerCommonName());
    Child(doc, "ds:X509SerialNumber", cert.sSerialDecimal());
    Leave(doc);
    Child(doc, "ds:X509Certificate", cert.sDerBase64());
    Leave(doc);
  }
  if (nSelection & kSelectPubKeyValue) {
    NCrypto::CPublicKey pub;
    if (!key.bPublicKey(pub)) {
      SetToolkitError(vResult, kMsgUnexpected, pub.sLastError(), kFnAddX509Data, 2478);
      return false;
    }
    std::string sXml = pub.sXml();
    Enter(doc, "PubKeyValue");
    Enter(doc, "ds:RSAKeyValue");
    // Modulus and Exponent are copied as the base64 text of the key's XML form.
    Child(doc, "ds:Modulus", NCrypto::sXmlElementText(sXml, "Modulus"));
    Child(doc, "ds:Exponent", NCrypto::sXmlElementText(sXml, "Exponent"));
    Leave(doc);
    Child(doc, "TimeStamp", sTimestamp());
    Leave(doc);
  }
  return true;
}

std::string CEBICS::sSignaturePubKeyOrderData(NCrypto::CCertificate& cert, bool bCertificate,
                                              CHostVariant& vResult) {
  // The version is compared as a string: with a certificate, "S001" gives both parts and "S002" or
  // later gives X509Data only; without a certificate only PubKeyValue is written.
  int nSelection = !bCertificate                  ? kSelectPubKeyValue
                   : m_sSignatureVersion < "S002" ? kSelectX509Data | kSelectPubKeyValue
                                                  : kSelectX509Data;
  SKeyPair key;
  key.bIsCertificate = true;
  // The certificate is copied into a temporary pair because __bAddX509Data takes an SKeyPair; the
  // caller's certificate is left unchanged.
  key.pCertificate = std::make_unique<NCrypto::CCertificate>(cert);
  CXmlDocument doc;
  StartDocument(doc, false);
  doc.AddElement("SignaturePubKeyOrderData");
  SetOrderDataRootAttributes(doc, sSignatureNamespace(), "ebics_signature.xsd");
  Enter(doc, "SignaturePubKeyInfo");
  if (!__bAddX509Data(doc, key, nSelection, vResult)) return "";
  Child(doc, "SignatureVersion", "A005");
  Leave(doc);
  Child(doc, "PartnerID", m_sPartnerId);
  Child(doc, "UserID", m_sUserId);
  return sDocumentUtf8(doc);
}

std::string CEBICS::sHIARequestOrderData(bool bCertificate, CHostVariant& vResult) {
  // With certificates, H005 and later send X509Data only, while earlier versions send both parts.
  int nSelection = !bCertificate           ? kSelectPubKeyValue
                   : bVersionAtLeastH005() ? kSelectX509Data
                                           : kSelectX509Data | kSelectPubKeyValue;
  // The authentication pair stands in when no encryption key was set, as in pKeyBySelector.
  const SKeyPair& enc = m_encCert.bLoaded() ? m_encCert : m_authCert;
  CXmlDocument doc;
  StartDocument(doc, false);
  doc.AddElement("HIARequestOrderData");
  // H003 uses the schema file without a suffix; for example, "H004" gives "ebics_orders_H004.xsd".
  std::string sFile = m_sVersion == "H003" ? "ebics_orders.xsd" : "ebics_orders_" + m_sVersion + ".xsd";
  SetOrderDataRootAttributes(doc, sNamespace(), sFile);
  Enter(doc, "AuthenticationPubKeyInfo");
  if (!__bAddX509Data(doc, m_authCert, nSelection, vResult)) return "";
  Child(doc, "AuthenticationVersion", "X002");
  Leave(doc);
  Enter(doc, "EncryptionPubKeyInfo");
  if (!__bAddX509Data(doc, enc, nSelection, vResult)) return "";
  Child(doc, "EncryptionVersion", "E002");
  Leave(doc);
  Child(doc, "PartnerID", m_sPartnerId);
  Child(doc, "UserID", m_sUserId);
  return sDocumentUtf8(doc);
}

std::string CEBICS::sUserSignatureData(const std::string& sOrderData, const std::string& sUserId,
                                       CHostVariant& vResult) {
  // An empty signature means vResult already holds the error.
  std::string sSignature = _sSignData(sOrderData, vResult);
  return sSignature.empty() ? "" : sUserSignatureDocument(sSignature, sUserId);
}

std::string CEBICS::sUserSignatureDocument(const std::string& sSignature, const std::string& sUserId) {
  CXmlDocument doc;
  StartDocument(doc, false);
  doc.AddElement("UserSignatureData");
  SetOrderDataRootAttributes(doc, sSignatureNamespace(), "ebics_signature.xsd");
  Enter(doc, "OrderSignatureData");
  Child(doc, "SignatureVersion", "A005");
  Child(doc, "SignatureValue", sSignature);
  Child(doc, "PartnerID", m_sPartnerId);
  Child(doc, "UserID", sUserId);
  Leave(doc);
  return sDocumentUtf8(doc);
}

bool CEBICS::_bSigningKey(NCrypto::CRsa& rsa, CHostVariant& vResult) {
  NCrypto::CCertificate* pCert = __pLoadCertSignature(vResult);
  if (!pCert) return false;
  if (!rsa.bUseCertificate(*pCert, true)) {
    SetToolkitError(vResult, kMsgBadSignatureKey, rsa.sLastError(), kFnSignData, 2615);
    return false;
  }
  return true;
}

std::string CEBICS::_sSignDigest(NCrypto::CRsa& rsa, const std::string& sSignedDigest,
                                 CHostVariant& vResult) {
  std::string sSignature;
  // The digest from CSignedBytesDigest is signed, and the signature comes back as base64.
  if (!rsa.bSignSha256DigestBase64(sSignedDigest, sSignature)) {
    SetToolkitError(vResult, kMsgBadSignatureKey, rsa.sLastError(), kFnSignData, 2615);
    return "";
  }
  return sSignature;
}

std::string CEBICS::_sSignData(const std::string& sData, CHostVariant& vResult) {
  NCrypto::CRsa rsa;
  if (!_bSigningKey(rsa, vResult)) return "";
  // The key is loaded before hashing, so a missing key is reported without touching the data.
  return _sSignDigest(rsa, CSignedBytesDigest::sOf(sData), vResult);
}

std::string CEBICS::sDataDigest(const std::string& sOrderData) const {
  // This is the same digest that _sSignData signs, base64-encoded, so DataDigest and the signature
  // cover the same bytes.
  return NCrypto::sBase64Encode(CSignedBytesDigest::sOf(sOrderData));
}

}  // namespace NEbics
