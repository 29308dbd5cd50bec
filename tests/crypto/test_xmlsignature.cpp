// The EBICS XML signature against an independent verifier and signer in
// Python (lxml for C14N, cryptography for RSA).
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/certificate.h"
#include "crypto/publickey.h"
#include "crypto/xmlsignature.h"
#include "cryptotest.h"

using namespace NCrypto;
using namespace NCryptoTest;

namespace {
// Namespaces declared on the root but unused below (xsi) must still enter
// the canonical form of each authenticated element; attributes are out of
// order, and an empty element, an entity and non-ASCII text test C14N.
const char* kRequest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<ebicsRequest xmlns=\"urn:org:ebics:H004\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Version='H004' Revision=\"1\" "
    "xsi:schemaLocation=\"urn:org:ebics:H004 ebics_request_H004.xsd\">"
    "<header authenticate=\"true\"><static><HostID>BANK1</HostID><Nonce>0A1B</Nonce>"
    "<PartnerID>P&amp;1</PartnerID><UserID>Zoé</UserID><Product Language=\"en\">QUIRN</Product>"
    "<OrderDetails><OrderType>FUL</OrderType><StandardOrderParams/></OrderDetails></static>"
    "<mutable><TransactionPhase>Initialisation</TransactionPhase></mutable></header>"
    "<body><DataTransfer><DataEncryptionInfo authenticate=\"true\"><EncryptionPubKeyDigest Version=\"E002\" "
    "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\">AAEC</EncryptionPubKeyDigest>"
    "<TransactionKey>dGs=</TransactionKey></DataEncryptionInfo>"
    "<SignatureData authenticate=\"true\">c2ln</SignatureData>"
    "<OrderData>not signed</OrderData></DataTransfer></body></ebicsRequest>";

// Canonical form of an element as inclusive C14N of its subtree: a copy
// whose root declares every namespace in scope of the original. The
// XPointer selects a node-set, so an authenticated element inside another
// one is already part of its ancestor's subtree and is not repeated.
const char* kPythonCommon =
    "import sys, base64, hashlib, copy\n"
    "from lxml import etree\n"
    "from cryptography.hazmat.primitives import hashes, serialization\n"
    "from cryptography.hazmat.primitives.asymmetric import padding\n"
    "DS = 'http://www.w3.org/2000/09/xmldsig#'\n"
    "NS = {'ds': DS}\n"
    "URI = \"#xpointer(//*[@authenticate='true'])\"\n"
    "def canon(el):\n"
    "    root = etree.Element(el.tag, nsmap=el.nsmap, attrib=dict(el.attrib))\n"
    "    root.text = el.text\n"
    "    for child in el:\n"
    "        root.append(copy.deepcopy(child))\n"
    "    return etree.tostring(root, method='c14n', with_comments=False)\n"
    "def digest(doc):\n"
    "    els = doc.xpath(\"//*[@authenticate='true'][not(ancestor::*[@authenticate='true'])]\")\n"
    "    assert els\n"
    "    return hashlib.sha256(b''.join(canon(e) for e in els)).digest()\n";

// Python verifier: it finds AuthSignature, requires it to follow header in the same namespace, and
// checks the Reference URI. It then requires DigestValue to equal the SHA-256 of the joined
// canonical forms. Last, it checks the PKCS#1 v1.5 SHA-256 signature over the canonical SignedInfo
// with the PEM public key. A failed assert or a raised exception ends the script with a non-zero
// status.
const char* kPythonVerify =
    "doc = etree.parse(sys.argv[1])\n"
    "sig = doc.xpath(\"//*[local-name()='AuthSignature']\")[0]\n"
    "assert etree.QName(sig).namespace == etree.QName(sig.getprevious()).namespace\n"
    "assert etree.QName(sig.getprevious()).localname == 'header'\n"
    "si = sig.find('ds:SignedInfo', NS)\n"
    "ref = si.find('ds:Reference', NS)\n"
    "assert ref.get('URI') == URI\n"
    "assert base64.b64decode(ref.find('ds:DigestValue', NS).text) == digest(doc), 'digest'\n"
    "key = serialization.load_pem_public_key(open(sys.argv[2], 'rb').read())\n"
    "key.verify(base64.b64decode(sig.find('ds:SignatureValue', NS).text), canon(si),\n"
    "           padding.PKCS1v15(), hashes.SHA256())\n";

// Python signer: it inserts AuthSignature after header and fills SignedInfo with inclusive C14N,
// RSA-SHA256 and one Reference over the authenticated elements. DigestValue is filled in before
// signing, because the signature covers SignedInfo and so the digest inside it. The result is
// written to the third argument.
const char* kPythonSign =
    "doc = etree.parse(sys.argv[1])\n"
    "key = serialization.load_pem_private_key(open(sys.argv[2], 'rb').read(), None)\n"
    "header = doc.getroot().find('{urn:org:ebics:H004}header')\n"
    "sig = etree.Element('{urn:org:ebics:H004}AuthSignature')\n"
    "header.addnext(sig)\n"
    "si = etree.SubElement(sig, '{%s}SignedInfo' % DS)\n"
    "C14N = 'http://www.w3.org/TR/2001/REC-xml-c14n-20010315'\n"
    "etree.SubElement(si, '{%s}CanonicalizationMethod' % DS, Algorithm=C14N)\n"
    "etree.SubElement(si, '{%s}SignatureMethod' % DS,\n"
    "                 Algorithm='http://www.w3.org/2001/04/xmldsig-more#rsa-sha256')\n"
    "ref = etree.SubElement(si, '{%s}Reference' % DS, URI=URI)\n"
    "tr = etree.SubElement(etree.SubElement(ref, '{%s}Transforms' % DS), '{%s}Transform' % DS, "
    "Algorithm=C14N)\n"
    "etree.SubElement(ref, '{%s}DigestMethod' % DS, Algorithm='http://www.w3.org/2001/04/xmlenc#sha256')\n"
    "etree.SubElement(ref, '{%s}DigestValue' % DS).text = base64.b64encode(digest(doc)).decode()\n"
    "sv = key.sign(canon(si), padding.PKCS1v15(), hashes.SHA256())\n"
    "etree.SubElement(sig, '{%s}SignatureValue' % DS).text = base64.b64encode(sv).decode()\n"
    "doc.write(sys.argv[3], xml_declaration=True, encoding='UTF-8')\n";

// Fixture whose m_cert holds the private key used for signing, and whose m_key is the matching
// public key used to verify both our signatures and Python's.
class XmlSignature : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MakeOpenSslFiles(); }
  void SetUp() override {
    ASSERT_TRUE(m_cert.bLoadPkcs12(sReadFile(sPath("bank.p12")))) << m_cert.sLastError();
    // The public key comes from the same certificate, so a failed verification points at the
    // document or signature rather than at a key mismatch.
    ASSERT_TRUE(m_cert.bExportPublicKey(m_key));
  }
  // Takes the document by value and returns the signed copy. It uses EXPECT rather than ASSERT
  // because gtest's ASSERT macros only work in functions returning void. The first test shows
  // AuthSignature landing directly after header.
  std::string Sign(std::string sDoc) {
    CXmlSignatureGenerator gen;
    EXPECT_TRUE(gen.bSetLocation("ebicsRequest|header", 1));
    EXPECT_TRUE(gen.bSetCertificate(m_cert)) << gen.sLastError();
    EXPECT_TRUE(gen.bAddReference("EBICS"));
    EXPECT_TRUE(gen.bSign(sDoc)) << gen.sLastError();
    return sDoc;
  }
  bool Verify(const std::string& sDoc, std::string* pError = nullptr) {
    CXmlSignatureVerifier ver;
    // The three steps run in order and stop at the first failure; the error text is taken
    // whichever step failed.
    bool b = ver.bLoadSignature(sDoc) && ver.bSetPublicKey(m_key) && ver.bVerify();
    if (pError) *pError = ver.sLastError();
    return b;
  }
  // Always writes to the same file name, so each call replaces the previous document; spki.pem
  // comes from MakeOpenSslFiles.
  int PythonVerify(const std::string& sDoc) {
    WriteFile(sPath("signed.xml"), sDoc);
    // The common helpers are prepended, so the verify and sign scripts share one canonicalisation
    // and one digest routine.
    return nPython(std::string(kPythonCommon) + kPythonVerify, "signed.xml spki.pem");
  }
  CCertificate m_cert;
  CPublicKey m_key;
};
}  // namespace

TEST_F(XmlSignature, OurSignatureVerifiesWithPython) {
  std::string sSigned = Sign(kRequest);
  // AuthSignature follows header with no whitespace in between, and OrderData, outside every
  // authenticated element, keeps its text.
  EXPECT_NE(sSigned.find("</header><AuthSignature><ds:SignedInfo>"), std::string::npos) << sSigned;
  EXPECT_NE(sSigned.find("<OrderData>not signed</OrderData>"), std::string::npos);
  EXPECT_EQ(PythonVerify(sSigned), 0) << sSigned;
  EXPECT_TRUE(Verify(sSigned));
}

// Documents that exercise C14N: comments and CDATA inside signed elements,
// attribute values with characters C14N escapes, a prefixed element with its
// own namespace, nested authenticated elements, another root and namespace.
TEST_F(XmlSignature, CanonicalFormsAgreeWithPythonOnHarderDocuments) {
  // Each case gives a location path and a document; unlike Sign, no reference is added here.
  struct {
    const char* pszPath;
    const char* pszDoc;
  } aCases[] = {
      {"ebicsNoPubKeyDigestsRequest|header",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<ebicsNoPubKeyDigestsRequest xmlns=\"urn:org:ebics:H005\" Version=\"H005\">\n"
       "  <header authenticate=\"true\">\n    <!-- comment -->\n"
       "    <static a=\"x&quot;y&#9;z&#10;\" b=\"&lt;&amp;\"><![CDATA[<raw> & text]]></static>\n"
       "    <x:ext xmlns:x=\"urn:ext\" x:attr=\"1\"><x:in>é€</x:in></x:ext>\n"
       "    <mutable/>\n  </header>\n  <body/>\n</ebicsNoPubKeyDigestsRequest>\n"},
      {"ebicsRequest|header",
       "<ebicsRequest xmlns=\"urn:org:ebics:H003\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
       "<header authenticate=\"true\"><static><HostID>H</HostID></static>"
       "<inner authenticate=\"true\">nested</inner></header>"
       "<body><TransferReceipt authenticate=\"true\"><ReceiptCode>0</ReceiptCode></TransferReceipt></body>"
       "</ebicsRequest>"},
  };
  // Each document is signed by our generator, then checked by both the Python script and our
  // verifier, whose error text is printed on failure.
  for (auto& c : aCases) {
    CXmlSignatureGenerator gen;
    ASSERT_TRUE(gen.bSetLocation(c.pszPath));
    ASSERT_TRUE(gen.bSetCertificate(m_cert));
    std::string s = c.pszDoc;
    ASSERT_TRUE(gen.bSign(s)) << gen.sLastError();
    EXPECT_EQ(PythonVerify(s), 0) << s;
    std::string sError;
    EXPECT_TRUE(Verify(s, &sError)) << sError;
  }
}

TEST_F(XmlSignature, PythonSignatureVerifiesWithOurs) {
  WriteFile(sPath("request.xml"), kRequest);
  // Python signs the untouched request with bank.key and writes theirs.xml, which is then read
  // back for our verifier.
  ASSERT_EQ(nPython(std::string(kPythonCommon) + kPythonSign, "request.xml bank.key theirs.xml"), 0);
  std::string sError;
  EXPECT_TRUE(Verify(sReadFile(sPath("theirs.xml")), &sError)) << sError;
}

// A change inside any authenticated element breaks the signature; outside
// them (OrderData is sent in later segments) it does not.
TEST_F(XmlSignature, ChangesInSignedElementsAreDetected) {
  // Signed once; every case below edits a fresh copy of it.
  std::string sSigned = Sign(kRequest);
  struct {
    const char* pszFrom;
    const char* pszTo;
    bool bStillValid;
  } aCases[] = {
      {"BANK1", "BANK2", false},       {"c2ln", "c2lo", false},
      {"Zoé", "Zoe", false},           {"<TransactionKey>", "<TransactionKey xmlns:x=\"urn:x\">", false},
      {"not signed", "changed", true},
  };
  for (auto& c : aCases) {
    std::string s = sSigned;
    // Replaces only the first occurrence. BANK1 sits in HostID, c2ln in SignatureData and Zoé in
    // UserID. The TransactionKey case adds only a namespace declaration, which still changes the
    // canonical form.
    s.replace(s.find(c.pszFrom), std::strlen(c.pszFrom), c.pszTo);
    std::string sError;
    EXPECT_EQ(Verify(s, &sError), c.bStillValid) << c.pszFrom;
    if (!c.bStillValid) {
      // A broken case must fail with the digest error text, and Python must reject it as well.
      EXPECT_NE(sError.find("condensé"), std::string::npos) << sError;
      EXPECT_NE(PythonVerify(s), 0) << c.pszFrom;
    }
  }
  // A flipped signature byte fails the RSA check, not the digest.
  std::string s = sSigned;
  // "<ds:SignatureValue>" is 19 characters long, so adding 25 lands six characters into the Base64
  // value. Changing that character alters the signature bytes while SignedInfo and its digest stay
  // as they were signed.
  std::size_t n = s.find("<ds:SignatureValue>") + 25;
  // Switches between A and B, so the character changes whatever it was before.
  s[n] = s[n] == 'A' ? 'B' : 'A';
  std::string sError;
  EXPECT_FALSE(Verify(s, &sError));
  // The error names SignedInfo: the digest still matches and only the RSA check on SignedInfo
  // fails.
  EXPECT_NE(sError.find("SignedInfo"), std::string::npos) << sError;
}

TEST_F(XmlSignature, WrongKeyFails) {
  std::string sSigned = Sign(kRequest);
  CPublicKey other;
  // Builds another key from the modulus cut to 255 bytes plus a trailing 0x01 byte, with the same
  // exponent.
  ASSERT_TRUE(other.bLoadModulusExponent(m_key.sModulus().substr(0, 255) + "\x01", m_key.sExponent()));
  CXmlSignatureVerifier ver;
  ASSERT_TRUE(ver.bLoadSignature(sSigned));
  ASSERT_TRUE(ver.bSetPublicKey(other));
  EXPECT_FALSE(ver.bVerify());
}

// The verifier keeps the tree it loaded: verifying twice gives the same
// verdict, and a failed load leaves nothing behind to verify.
TEST_F(XmlSignature, VerifierKeepsOnlyTheLastLoadedDocument) {
  std::string sSigned = Sign(kRequest);
  CXmlSignatureVerifier ver;
  ASSERT_TRUE(ver.bLoadSignature(sSigned));
  ASSERT_TRUE(ver.bSetPublicKey(m_key));
  EXPECT_TRUE(ver.bVerify());
  EXPECT_TRUE(ver.bVerify());
  // The half document cannot be parsed; the next bVerify then fails with the no-signature error,
  // so the earlier tree was dropped by the failed load.
  EXPECT_FALSE(ver.bLoadSignature(sSigned.substr(0, sSigned.size() / 2)));
  EXPECT_FALSE(ver.bVerify());
  EXPECT_NE(ver.sLastError().find("aucune signature"), std::string::npos) << ver.sLastError();
}

// Cases: an unknown child, a wrong root, a header without authenticate, truncated XML, empty
// input, and a DOCTYPE declaring an entity. Each must fail and name its cause.
TEST_F(XmlSignature, SigningFailuresLeaveTheDocumentAlone) {
  struct {
    const char* pszPath;
    std::string sDoc;
    const char* pszError;
  } aCases[] = {
      {"ebicsRequest|nothere", kRequest, "introuvable"},
      {"other|header", kRequest, "introuvable"},
      {"ebicsRequest|header", "<ebicsRequest><header/></ebicsRequest>", "authenticate"},
      {"ebicsRequest|header", "<ebicsRequest><header authenticate=\"true\">", "XML mal formé"},
      {"ebicsRequest|header", "", "XML"},
      {"ebicsRequest|header",
       "<!DOCTYPE r [<!ENTITY e \"x\">]><ebicsRequest><header "
       "authenticate=\"true\">&e;</header></ebicsRequest>",
       "DOCTYPE"},
  };
  for (auto& c : aCases) {
    CXmlSignatureGenerator gen;
    ASSERT_TRUE(gen.bSetLocation(c.pszPath));
    ASSERT_TRUE(gen.bSetCertificate(m_cert));
    std::string s = c.sDoc;
    EXPECT_FALSE(gen.bSign(s)) << c.pszPath;
    // On success bSign rewrites its argument, as Sign shows, so this equality proves a failure
    // writes nothing back.
    EXPECT_EQ(s, c.sDoc);
    EXPECT_NE(gen.sLastError().find(c.pszError), std::string::npos) << gen.sLastError();
  }
  CXmlSignatureGenerator gen;
  std::string s = kRequest;
  // A new generator with no certificate set yet.
  EXPECT_FALSE(gen.bSign(s));  // no certificate
  // A reference name other than the one Sign uses is refused, and 2 is refused as the second
  // argument of bSetLocation where Sign passes 1.
  EXPECT_FALSE(gen.bAddReference("other"));
  EXPECT_FALSE(gen.bSetLocation("ebicsRequest|header", 2));
  CCertificate publicOnly;
  // bank.der holds the certificate alone, without its private key, so the generator refuses it.
  ASSERT_TRUE(publicOnly.bLoadFromBytes(sReadFile(sPath("bank.der"))));
  EXPECT_FALSE(gen.bSetCertificate(publicOnly));
  EXPECT_NE(gen.sLastError().find("clé privée"), std::string::npos);
}

TEST_F(XmlSignature, VerifierRejectsMalformedSignatures) {
  std::string sSigned = Sign(kRequest);
  // Returns a fresh copy of the signed document with the first occurrence of a replaced by b.
  auto Replace = [&](const std::string& a, const std::string& b) {
    std::string s = sSigned;
    s.replace(s.find(a), a.size(), b);
    return s;
  };
  // Bad cases: a different XPointer, an RSA-SHA1 method, extra characters in DigestValue, a
  // non-Base64 character in SignatureValue, and a missing CanonicalizationMethod element. Each
  // must fail with a non-empty error.
  std::string aBad[] = {
      Replace("#xpointer(//*[@authenticate='true'])", "#xpointer(/)"),
      Replace("xmldsig-more#rsa-sha256", "xmldsig#rsa-sha1"),
      Replace("<ds:DigestValue>", "<ds:DigestValue>AAAA"),
      Replace("<ds:SignatureValue>", "<ds:SignatureValue>!"),
      Replace("<ds:CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>",
              ""),
  };
  for (const std::string& s : aBad) {
    std::string sError;
    EXPECT_FALSE(Verify(s, &sError)) << s;
    EXPECT_FALSE(sError.empty());
  }
  CXmlSignatureVerifier ver;
  // The unsigned request has nothing to load and ill-formed XML fails to parse. With nothing
  // loaded bVerify fails, and an empty CPublicKey is refused.
  EXPECT_FALSE(ver.bLoadSignature(kRequest));  // no AuthSignature
  EXPECT_FALSE(ver.bLoadSignature("<a><b></a>"));
  EXPECT_FALSE(ver.bVerify());
  EXPECT_FALSE(ver.bSetPublicKey(CPublicKey()));
}
