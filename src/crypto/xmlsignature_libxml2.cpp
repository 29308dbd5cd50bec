/*
 * Builds and checks EBICS AuthSignature elements on a libxml2 tree. bSign digests every
 * authenticate="true" element, inserts AuthSignature after the configured element with a complete
 * SignedInfo, signs canonical SignedInfo with RSA-SHA256 and appends SignatureValue before
 * reserialising. bVerify uses the tree kept by bLoadSignature: it checks SignedInfo's algorithms,
 * compares the recomputed digest with DigestValue, then verifies SignatureValue over canonical
 * SignedInfo with the public key. Each public method begins with BeginCall and fails through Fail.
 */
#include <openssl/crypto.h>

#include "crypto/base64.h"
#include "crypto/digest.h"
#include "crypto/libxml2_doc.h"
#include "crypto/rsa.h"
#include "crypto/xmlsignature.h"

namespace NCrypto {
namespace {
const xmlChar* X(const char* psz) { return reinterpret_cast<const xmlChar*>(psz); }

xmlNode* AddDs(xmlNode* pParent, xmlNs* pDs, const char* pszName, const char* pszAlgorithm = nullptr,
               const char* pszText = nullptr) {
  xmlNode* p = xmlNewChild(pParent, pDs, X(pszName), nullptr);
  if (p && pszText) xmlNodeAddContent(p, X(pszText));
  if (p && pszAlgorithm) xmlNewProp(p, X("Algorithm"), X(pszAlgorithm));
  return p;
}

// AuthSignature with SignedInfo complete except SignatureValue, inserted as
// the next sibling of pAfter; returns SignedInfo.
xmlNode* InsertSignedInfo(xmlNode* pAfter, const std::string& sDigestB64, xmlNode*& pSignature) {
  // AuthSignature takes the namespace of the located element, so it shares its sibling's prefix.
  pSignature = xmlNewDocNode(pAfter->doc, pAfter->ns, X("AuthSignature"), nullptr);
  if (!pSignature) return nullptr;
  xmlAddNextSibling(pAfter, pSignature);
  // The search runs after insertion so that a ds declaration on an ancestor is reused; otherwise
  // ds is declared on AuthSignature itself.
  xmlNs* pDs = xmlSearchNsByHref(pAfter->doc, pSignature, X(kDsigNs));
  if (!pDs) pDs = xmlNewNs(pSignature, X(kDsigNs), X("ds"));
  xmlNode* pInfo = AddDs(pSignature, pDs, "SignedInfo");
  AddDs(pInfo, pDs, "CanonicalizationMethod", kC14nAlgorithm);
  AddDs(pInfo, pDs, "SignatureMethod", kRsaSha256Algorithm);
  xmlNode* pRef = AddDs(pInfo, pDs, "Reference");
  xmlNewProp(pRef, X("URI"), X(kEbicsReferenceUri));
  AddDs(AddDs(pRef, pDs, "Transforms"), pDs, "Transform", kC14nAlgorithm);
  AddDs(pRef, pDs, "DigestMethod", kSha256Algorithm);
  // DigestValue is in place before SignedInfo is canonicalised, so the digest is part of the
  // signed bytes.
  AddDs(pRef, pDs, "DigestValue", nullptr, sDigestB64.c_str());
  return pInfo;
}

// SHA-256 over the canonical form of the authenticated elements.
bool ReferenceDigest(xmlDoc* pDoc, std::string& sDigest, std::string& sError) {
  std::vector<xmlNode*> a = AuthenticatedElements(pDoc);
  std::string sCanon;
  // No authenticated element is an error, not a digest of empty input.
  if (a.empty()) return sError = "aucun élément authenticate=\"true\" dans le document", false;
  if (!Canonicalize(pDoc, a, sCanon)) return sError = "canonicalisation C14N impossible", false;
  sDigest = sSha256(sCanon);
  return true;
}

bool HasAlgorithm(xmlNode* pParent, const char* pszName, const char* pszAlgorithm) {
  auto a = Children(pParent, pszName, kDsigNs);
  // Zero or several such children fail, as does any other Algorithm value.
  return a.size() == 1 && AttributeText(a[0], "Algorithm") == pszAlgorithm;
}

// Checks the shape of SignedInfo and returns the reference's digest value.
bool CheckSignedInfo(xmlNode* pInfo, std::string& sDigest, std::string& sError) {
  if (!HasAlgorithm(pInfo, "CanonicalizationMethod", kC14nAlgorithm))
    return sError = "SignedInfo: canonicalisation autre que C14N 1.0", false;
  if (!HasAlgorithm(pInfo, "SignatureMethod", kRsaSha256Algorithm))
    return sError = "SignedInfo: algorithme de signature autre que RSA-SHA256", false;
  auto aRefs = Children(pInfo, "Reference", kDsigNs);
  if (aRefs.size() != 1 || AttributeText(aRefs[0], "URI") != kEbicsReferenceUri)
    return sError = "SignedInfo: une seule référence EBICS attendue", false;
  // Every element inside Transforms must name C14N; a Reference with no Transforms passes this
  // loop unchecked.
  for (xmlNode* pTransforms : Children(aRefs[0], "Transforms", kDsigNs))
    for (xmlNode* p = pTransforms->children; p; p = p->next)
      if (p->type == XML_ELEMENT_NODE && AttributeText(p, "Algorithm") != kC14nAlgorithm)
        return sError = "Reference: transformation non prise en charge", false;
  if (!HasAlgorithm(aRefs[0], "DigestMethod", kSha256Algorithm))
    return sError = "Reference: condensé autre que SHA-256", false;
  auto aValue = Children(aRefs[0], "DigestValue", kDsigNs);
  // Exactly 32 decoded bytes, the SHA-256 length, which bVerify relies on when it compares a fixed
  // 32 bytes.
  if (aValue.size() != 1 || !bBase64Decode(NodeText(aValue[0]), sDigest) || sDigest.size() != 32)
    return sError = "Reference: DigestValue absent ou invalide", false;
  return true;
}
}  // namespace

bool CXmlSignatureGenerator::bSetLocation(std::string_view sPath, int nModifier) {
  BeginCall();
  // Any modifier other than 1, or an empty path, fails and keeps the previous path.
  if (sPath.empty() || nModifier != 1) return Fail("emplacement de signature non pris en charge");
  m_sPath.assign(sPath);
  return true;
}

bool CXmlSignatureGenerator::bSetCertificate(CCertificate& cert) {
  BeginCall();
  // Cleared first so a failed unlock leaves no certificate rather than the previous one.
  m_bHasCertificate = false;
  if (!cert.bUnlockPrivateKey()) return Fail(cert.sLastError());
  m_cert = cert;
  m_bHasCertificate = true;
  return true;
}

bool CXmlSignatureGenerator::bAddReference(std::string_view sName) {
  BeginCall();
  // Nothing is recorded: InsertSignedInfo always writes the EBICS reference.
  return sName == "EBICS" ? true : Fail("référence inconnue: " + std::string(sName));
}

bool CXmlSignatureGenerator::bSign(std::string& sDocument) {
  BeginCall();
  if (!m_bHasCertificate) return Fail("aucun certificat de signature");
  if (m_sPath.empty()) return Fail("aucun emplacement de signature");
  std::string sError, sDigest, sCanon, sSignature;
  // All work is on the parsed tree; sDocument is assigned only at the end, so each earlier Fail
  // leaves it as it was.
  XmlDoc doc = ParseXml(sDocument, sError);
  if (!doc) return Fail(sError);
  xmlNode* pAt = FindPath(doc.get(), m_sPath);
  if (!pAt) return Fail("élément " + m_sPath + " introuvable");
  // The digest is taken before AuthSignature exists in the tree.
  if (!ReferenceDigest(doc.get(), sDigest, sError)) return Fail(sError);
  xmlNode* pSignature = nullptr;
  xmlNode* pInfo = InsertSignedInfo(pAt, sBase64Encode(sDigest), pSignature);
  // SignedInfo is canonicalised where it sits in the tree, so inclusive C14N carries the ds
  // declaration in scope into the signed bytes.
  if (!pInfo || !Canonicalize(doc.get(), {pInfo}, sCanon))
    return Fail("construction de SignedInfo impossible");
  CRsa rsa;
  if (!rsa.bUseCertificate(m_cert, true) || !rsa.bSignSha256(sCanon, sSignature))
    return Fail(rsa.sLastError());
  xmlNs* pDs = pInfo->ns;
  // SignatureValue is added after SignedInfo was canonicalised and signed, so it lies outside the
  // signed bytes.
  AddDs(pSignature, pDs, "SignatureValue", nullptr, sBase64Encode(sSignature).c_str());
  std::string sOut = Serialize(doc.get());
  if (sOut.empty()) return Fail("écriture du document signé impossible");
  sDocument = std::move(sOut);
  return true;
}

struct CXmlSignatureVerifier::SParsedDocument {
  XmlDoc doc;
};

bool CXmlSignatureVerifier::bLoadSignature(std::string_view sDocument) {
  BeginCall();
  // The previous document is dropped first, so a failed load leaves bVerify with nothing to check.
  m_pParsed.reset();
  std::string sError;
  XmlDoc doc = ParseXml(sDocument, sError);
  if (!doc) return Fail(sError);
  if (!FindFirst(doc->children, "AuthSignature")) return Fail("aucun élément AuthSignature dans le document");
  m_pParsed = std::make_shared<SParsedDocument>(SParsedDocument{std::move(doc)});
  return true;
}

bool CXmlSignatureVerifier::bSetPublicKey(const CPublicKey& key) {
  BeginCall();
  m_key = key;
  return key.bIsLoaded() ? true : Fail("clé publique vide");
}

bool CXmlSignatureVerifier::bVerify() {
  BeginCall();
  if (!m_pParsed) return Fail("aucune signature chargée");
  if (!m_key.bIsLoaded()) return Fail("aucune clé publique de vérification");
  std::string sError, sExpected, sActual, sCanon, sSignature;
  // Verification only reads the tree, so a second call sees it as loaded.
  const XmlDoc& doc = m_pParsed->doc;
  // The first AuthSignature in document order, the one bLoadSignature found, so it is not null
  // here.
  xmlNode* pSig = FindFirst(doc->children, "AuthSignature");
  auto aInfo = Children(pSig, "SignedInfo", kDsigNs);
  auto aValue = Children(pSig, "SignatureValue", kDsigNs);
  if (aInfo.size() != 1 || aValue.size() != 1)
    return Fail("AuthSignature: SignedInfo ou SignatureValue manquant");
  if (!CheckSignedInfo(aInfo[0], sExpected, sError)) return Fail(sError);
  if (!ReferenceDigest(doc.get(), sActual, sError)) return Fail(sError);
  // Constant-time comparison; CheckSignedInfo has ensured sExpected holds 32 bytes.
  if (CRYPTO_memcmp(sActual.data(), sExpected.data(), 32) != 0)
    return Fail("condensé de la référence EBICS différent: éléments signés modifiés");
  if (!bBase64Decode(NodeText(aValue[0]), sSignature)) return Fail("SignatureValue: base64 invalide");
  // Recomputed from the loaded tree the same way bSign built the signed bytes.
  if (!Canonicalize(doc.get(), {aInfo[0]}, sCanon)) return Fail("canonicalisation de SignedInfo impossible");
  CRsa rsa;
  if (!rsa.bImportPublicKey(m_key) || !rsa.bVerifySha256(sCanon, sSignature))
    return Fail("signature de SignedInfo invalide");
  return true;
}

}  // namespace NCrypto
