// Enveloped XML signatures in the EBICS form: an element AuthSignature holding
// ds:SignedInfo (inclusive C14N 1.0, RSA-SHA256) with one reference whose URI
// is "#xpointer(//*[@authenticate='true'])" and whose digest is SHA-256 over
// the canonical form of every element carrying authenticate="true", in
// document order, and ds:SignatureValue. No KeyInfo is written.
//
// Documents are complete XML texts in their declared encoding (UTF-8 for
// EBICS). They are parsed without network access or entity expansion.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "crypto/certificate.h"
#include "crypto/cryptoobject.h"
#include "crypto/publickey.h"

namespace NCrypto {

inline constexpr const char* kEbicsReferenceUri = "#xpointer(//*[@authenticate='true'])";

class CXmlSignatureGenerator : public CCryptoObject {
 public:
  // Element names from the root separated by "|" ("ebicsRequest|header"),
  // compared by local name. Modifier 1: the signature follows the located
  // element as its next sibling (the only placement offered).
  bool bSetLocation(std::string_view sPath, int nModifier = 1);
  // Certificate whose private key signs; false when it has no usable key.
  bool bSetCertificate(CCertificate& cert);
  // Adds the same-document reference by name; only "EBICS" is known.
  bool bAddReference(std::string_view sName);
  // Signs sDocument in place: the returned text is the whole document
  // re-serialised with the signature inserted. On failure sDocument is
  // unchanged. Fails when the located element or any element with
  // authenticate="true" is missing.
  bool bSign(std::string& sDocument);

 private:
  std::string m_sPath;
  CCertificate m_cert;
  bool m_bHasCertificate = false;
};

class CXmlSignatureVerifier : public CCryptoObject {
 public:
  // Keeps the parsed document (a bank's answer is parsed once, not again by
  // bVerify); fails when it is not well-formed XML or holds no AuthSignature
  // element.
  bool bLoadSignature(std::string_view sDocument);
  bool bSetPublicKey(const CPublicKey& key);
  // True only when SignedInfo uses the algorithms above, its one reference is
  // the EBICS reference, the recomputed digest matches and the signature
  // value verifies with the public key.
  bool bVerify();

 private:
  struct SParsedDocument;
  std::shared_ptr<SParsedDocument> m_pParsed;
  CPublicKey m_key;
};

}  // namespace NCrypto
