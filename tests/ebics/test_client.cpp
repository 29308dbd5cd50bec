// The client without a bank: version switches, key loading and digests,
// documents against the official schemas, return-code rules, bank key files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "crypto/base64.h"
#include "crypto/certstore.h"
#include "crypto/digest.h"
#include "crypto/ebicskeydigest.h"
#include "ebics/ebicsdocbuild.h"
#include "ebicstest.h"
#include "foundation/textutil.h"
#include "tests/support/scopedhost.h"

using namespace NEbicsTest;

namespace {

class EbicsClient : public ::testing::Test {
 protected:
  // Every client points at loopback port 9; the fixed timestamp makes the built documents
  // reproducible. SetIdentifiers runs again to override the host id.
  ClientPtr Client(std::uint32_t nVersion, const char* pszHostId = "SIMBANK") {
    ClientPtr p = NewClient(m_host.pHostObject(), nVersion, "http://127.0.0.1:9/", "PARTNER", "USER");
    p->SetIdentifiers(pszHostId, "PARTNER", "USER");
    p->SetFixedTimestampForTesting("2026-03-01T09:05:00Z");
    return p;
  }
  NTestSupport::CScopedHost m_host;
};

// Protocol numbers 3 and 4 map to H003 and H004 with S001. Numbers 5 and above map to H0nn with
// S002, for example 12 gives H012. BTD is supported only from H005 on and FDL only before it.
// Order type names match regardless of case.
TEST_F(EbicsClient, ProtocolVersionSwitches) {
  struct {
    std::uint32_t n;
    const char *pszVersion, *pszSignature;
    bool bAtLeastH005, bAtMostH003, bBtd, bFdl;
  } kCases[] = {
      {3, "H003", "S001", false, true, false, true},
      {4, "H004", "S001", false, false, false, true},
      {5, "H005", "S002", true, false, true, false},
      {12, "H012", "S002", true, false, true, false},
  };
  for (const auto& c : kCases) {
    ClientPtr p = Client(c.n);
    EXPECT_EQ(p->sVersion(), c.pszVersion);
    EXPECT_EQ(p->sSignatureVersion(), c.pszSignature);
    EXPECT_EQ(p->bVersionAtLeastH005(), c.bAtLeastH005) << c.n;
    EXPECT_EQ(p->bVersionAtMostH003(), c.bAtMostH003) << c.n;
    EXPECT_EQ(p->bIsOrderTypeSupported("BTD"), c.bBtd) << c.n;
    EXPECT_EQ(p->bIsOrderTypeSupported("fdl"), c.bFdl) << c.n;
    EXPECT_TRUE(p->bIsOrderTypeSupported("hpb"));
  }
  ClientPtr p = Client(4);
  // Key versions for slots 0, 2 and 3; slot 7 has none and gives an empty string.
  EXPECT_EQ(p->sGetKeyVersion(0), "A005");
  EXPECT_EQ(p->sGetKeyVersion(2), "E002");
  EXPECT_EQ(p->sGetKeyVersion(3), "X002");
  EXPECT_EQ(p->sGetKeyVersion(7), "");
  EXPECT_EQ(p->nSlot0(), 1u);
}

TEST_F(EbicsClient, KeyDigestsFollowVersionAndFlag) {
  NCrypto::CCertificate cert;
  ASSERT_TRUE(cert.bLoadPkcs12(sReadFile(Keys().sAuthenticationPfx)));
  NCrypto::CPublicKey pub;
  ASSERT_TRUE(cert.bExportPublicKey(pub));
  // Two expected digests: SHA-256 hex of the exponent and modulus text, and of the certificate's
  // DER bytes.
  std::string sExpMod = NCrypto::sSha256Hex(NCrypto::sEbicsKeyDigestText(pub));
  std::string sDer = NCrypto::sSha256Hex(cert.sDer());
  // For example, exponent 0x010001 gives text starting "10001 ".
  EXPECT_EQ(NCrypto::sEbicsKeyDigestText(pub).rfind("10001 ", 0), 0u);  // exponent 01 00 01
  ClientPtr p4 = Client(4), p5 = Client(5);
  // Under H004 the flag picks the form: false gives the exponent and modulus digest, true the DER
  // digest. Under H005, false already gives the DER digest.
  EXPECT_EQ(p4->sGetKeyDigest(kEbicsKeyAuthentication, false), sExpMod);
  EXPECT_EQ(p4->sGetKeyDigest(kEbicsKeyAuthentication, true), sDer);
  EXPECT_EQ(p5->sGetKeyDigest(kEbicsKeyAuthentication, false), sDer);
  // A bare public key uses exponent and modulus under every version.
  for (std::uint32_t n : {4u, 5u}) {
    ClientPtr p = Client(n);
    CHostVariant vKey(pub.sPem());
    p->SetBankAuthenticationKey(&vKey);
    EXPECT_TRUE(p->bIsPublicKeyOnly(kEbicsKeyBankAuthentication));
    // Even with true there is no certificate here, so the exponent and modulus digest is returned,
    // and an expiry check answers false.
    EXPECT_EQ(p->sGetKeyDigest(kEbicsKeyBankAuthentication, true), sExpMod);
    CHostVariant vExpired;
    EXPECT_TRUE(p->bBankCertificateExpired(&vExpired));
    EXPECT_FALSE(vExpired.bGetBool());
  }
  std::string sExponent, sModulus;
  p4->GetKeyModulusExponent(kEbicsKeyAuthentication, &sExponent, &sModulus);
  // The exponent and modulus are reported as hex text of their bytes.
  EXPECT_EQ(sExponent, "010001");
  EXPECT_EQ(sModulus, NCrypto::sHexEncode(pub.sModulus()));
  EXPECT_EQ(p4->sGetKeyPem(kEbicsKeyAuthentication).rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  // No bank encryption key has been set, so its digest is empty.
  EXPECT_EQ(p4->sGetKeyDigest(kEbicsKeyBankEncryption, false), "");
}

TEST_F(EbicsClient, CertificatesFromStoreThumbprintAndFiles) {
  std::string sStore = sTempDir() + "/store";
  // The store folder is set before any client exists, and the certificate is added to it.
  m_host.SetSetting("WEBSERVICE_CERTSTORE", sStore);
  NCrypto::CCertificate cert;
  ASSERT_TRUE(cert.bLoadPkcs12(sReadFile(Keys().sSignaturePfx)));
  NCrypto::CCertStore store(sStore);
  ASSERT_TRUE(store.bAdd(cert));
  ClientPtr p = Client(4);
  CHostVariant vEmpty;
  // The certificate variant is empty, so only the thumbprint can find the key; the DER digest
  // confirms that the stored certificate was used.
  p->SetSignatureCertificate(&vEmpty);
  p->SetSignatureThumbprint(cert.sThumbprintSha1().c_str());
  EXPECT_EQ(p->sGetKeyDigest(kEbicsKeySignature, true), NCrypto::sSha256Hex(cert.sDer()));
  // A PEM file without key still counts as the certificate.
  ClientPtr pPem = Client(4);
  CHostVariant vPem(Keys().sAuthenticationPem);
  pPem->SetAuthenticationCertificate(&vPem);
  EXPECT_FALSE(pPem->bIsPublicKeyOnly(kEbicsKeyAuthentication));
  EXPECT_NE(pPem->sGetKeyDigest(kEbicsKeyAuthentication, false), "");
  // Nothing given: the signature key is reported as invalid.
  ClientPtr pNone = Client(4);
  pNone->SetSignatureCertificate(&vEmpty);
  CHostVariant v;
  // The error text names the signature certificate loading function.
  EXPECT_FALSE(pNone->bExecute_INI(false, &v));
  EXPECT_NE(v.sErrorMessage().find("CEBICS::__pLoadCertSignature (180)"), std::string::npos)
      << v.sErrorMessage();
  // A missing file reports the file error.
  ClientPtr pMissing = Client(4);
  CHostVariant vMissing(sTempDir() + "/missing.pfx");
  pMissing->SetSignatureCertificate(&vMissing);
  EXPECT_FALSE(pMissing->bExecute_INI(false, &v));
  EXPECT_NE(v.sErrorMessage().find("missing.pfx"), std::string::npos) << v.sErrorMessage();
}

// Expected details: H003 adds an OrderID, H004 has only type and attribute, and H005 uses
// AdminOrderType followed by StandardOrderParams.
TEST_F(EbicsClient, OrderDetailsPerVersion) {
  struct {
    std::uint32_t n;
    const char* pszDetails;
  } kCases[] = {
      {3,
       "<OrderDetails><OrderType>HAA</OrderType><OrderID>A000</OrderID><OrderAttribute>DZHNN</"
       "OrderAttribute>"},
      {4, "<OrderDetails><OrderType>HAA</OrderType><OrderAttribute>DZHNN</OrderAttribute>"},
      {5, "<OrderDetails><AdminOrderType>HAA</AdminOrderType><StandardOrderParams"},
  };
  for (const auto& c : kCases) {
    ClientPtr p = Client(c.n);
    NXml::CXmlDocument doc;
    p->BuildInitialisation(doc, nullptr);
    p->AddOrderDetails(doc, "HAA", "DZHNN");
    NEbics::Child(doc, "StandardOrderParams");
    std::string s;
    doc.GetDocument(s);
    EXPECT_NE(s.find(c.pszDetails), std::string::npos) << s;
    // The first line feed must fall three characters after the start of "?>", leaving one
    // character between the declaration and it.
    EXPECT_EQ(s.find("\n"), s.find("?>") + 3) << "one line break, after the declaration";
  }
}

// Order data documents against the schemas. Under S002 and H005 the key
// information is an X.509 certificate only, so the flag must be set there.
TEST_F(EbicsClient, OrderDataDocumentsValidate) {
  // Covers H003 to H005, each in both key value and certificate form. INI data comes from the
  // signature certificate and HIA data after two more certificates are loaded.
  for (std::uint32_t n : {3u, 4u, 5u}) {
    for (bool bCertificate : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (bCertificate ? " with certificate" : " key value"));
      ClientPtr p = Client(n);
      CHostVariant v;
      NCrypto::CCertificate* pCert = p->__pLoadCertSignature(v);
      ASSERT_NE(pCert, nullptr) << v.sErrorMessage();
      std::string sIni = p->sSignaturePubKeyOrderData(*pCert, bCertificate, v);
      ASSERT_TRUE(p->_bLoadCertificat(false, v) && p->_bLoadCertificat(true, v));
      std::string sHia = p->sHIARequestOrderData(bCertificate, v);
      EXPECT_EQ(sIni.find("X509Data") != std::string::npos, bCertificate);
      // PubKeyValue is present except when a certificate is requested under H005.
      EXPECT_EQ(sIni.find("PubKeyValue") != std::string::npos, !bCertificate || n < 5);
      EXPECT_EQ(sHia.find("PubKeyValue") != std::string::npos, !bCertificate || n < 5);
      // Not validated, because the schema accepts only the certificate form there.
      if (n == 5 && !bCertificate) continue;
      EXPECT_EQ(sSchemaErrors(sIni, sSchemaOf(p->sSignatureVersion())), "");
      EXPECT_EQ(sSchemaErrors(sHia, sSchemaOf(p->sVersion())), "");
      // User signature data for the text "data", checked against the signature schema.
      std::string sUsd = p->sUserSignatureData("data", "USER", v);
      EXPECT_EQ(sSchemaErrors(sUsd, sSchemaOf(p->sSignatureVersion())), "");
    }
  }
}

TEST_F(EbicsClient, OrderSignatureLeavesOutLineEnds) {
  ClientPtr p = Client(5);
  CHostVariant v;
  // CR, LF and Ctrl-Z are dropped before signing, but a space is kept and changes the signature.
  EXPECT_EQ(p->_sSignData("a\r\nb\x1a", v), p->_sSignData("ab", v));
  EXPECT_NE(p->_sSignData("a b", v), p->_sSignData("ab", v));
  // The same rule holds for the digest: "a\r\nb\x1a" hashes as "ab".
  EXPECT_EQ(p->sDataDigest("a\r\nb\x1a"), NCrypto::sSha256Base64("ab"));
}

// Longer than the digest's gathering buffer, with line ends and Ctrl-Z
// falling at every offset of it.
TEST_F(EbicsClient, OrderSignatureLeavesOutLineEndsOfLongData) {
  ClientPtr p = Client(5);
  std::string sData, sSigned;
  for (int i = 0; sData.size() < 200000; ++i) {
    std::string sLine = "<Ustrd>line " + std::to_string(i) + "</Ustrd>";
    sData += sLine + (i % 3 ? "\r\n" : "\n") + (i % 7 ? "" : "\x1a");
    sSigned += sLine;
  }
  CHostVariant v;
  EXPECT_EQ(p->sDataDigest(sData), NCrypto::sSha256Base64(sSigned));
  EXPECT_EQ(p->_sSignData(sData, v), p->_sSignData(sSigned, v));
  // Data without line ends hashes unchanged.
  EXPECT_EQ(p->sDataDigest(sSigned), NCrypto::sSha256Base64(sSigned));
}

TEST_F(EbicsClient, SigningNeedsThePrivateKey) {
  ClientPtr p = Client(4);
  CHostVariant vPem(Keys().sAuthenticationPem);  // a certificate without its key
  p->SetSignatureCertificate(&vPem);
  CHostVariant v;
  // Signing returns empty and names _sSignData in the error.
  EXPECT_EQ(p->_sSignData("data", v), "");
  EXPECT_NE(v.sErrorMessage().find("CEBICS::_sSignData (2615)"), std::string::npos) << v.sErrorMessage();
  // The slot of the old BTU form sends nothing.
  SSystemTime st{};
  // The timestamps are zeroed; the call still fails.
  EXPECT_FALSE(Client(5)->bExecute_BTU("SCT", "", "pain.001", "", "", "", "", &st, &st, &v));
}

TEST_F(EbicsClient, ReturnCodeRules) {
  // Builds an H004 response with the given contents for the mutable header and the body.
  auto response = [](const std::string& sMutable, const std::string& sBody) {
    return "<?xml version=\"1.0\"?><ebicsResponse xmlns=\"urn:org:ebics:H004\"><header authenticate=\"true\">"
           "<static/><mutable>" +
           sMutable + "</mutable></header><body>" + sBody + "</body></ebicsResponse>";
  };
  // Cases: both codes zero succeeds. A body code fails under a zero header code, with "(?)" when
  // there is no text. Header 011000 succeeds over body 091005 and reports 11000. A known code
  // names its symbol and ReportText is quoted. A missing code, a second header, or non-XML input
  // fails with the function's name.
  struct {
    std::string sResponse;
    bool bOk;
    long nCode;
    const char* pszText;
  } kCases[] = {
      {response("<ReturnCode>000000</ReturnCode>", "<ReturnCode>000000</ReturnCode>"), true, 0, ""},
      {response("<ReturnCode>000000</ReturnCode>", "<ReturnCode>091005</ReturnCode>"), false, 91005,
       "code 91005 (?)"},
      {response("<ReturnCode>011000</ReturnCode>", "<ReturnCode>091005</ReturnCode>"), true, 11000, ""},
      {response("<ReturnCode>090003</ReturnCode>", ""), false, 90003,
       "(EBICS_AUTHORISATION_ORDER_TYPE_FAILED)"},
      {response("<ReturnCode>061001</ReturnCode><ReportText>Bad</ReportText>", ""), false, 61001,
       "code 61001 (Bad)"},
      {response("<ReportText>none</ReportText>", ""), false, 0, "CEBICS::__bReturnCodeOk"},
      {response("<ReturnCode>000000</ReturnCode>", "<ReturnCode>000000</ReturnCode>") + "<header/>", false, 0,
       "Fonction"},
      {"<ebicsResponse><header><mutable><ReturnCode>0</ReturnCode></mutable></header><header/><body/></"
       "ebicsResponse>",
       false, 0, "CEBICS::__bReturnCodeOk"},
      {"not xml <", false, 0, "CEBICS::_bReturnCodeOk"},
  };
  ClientPtr p = Client(4);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sResponse);
    NXml::CXmlDocument doc;
    CHostVariant v;
    // Starts at -1 and is compared only for cases with a non-zero expected code.
    long nCode = -1;
    EXPECT_EQ(p->_bReturnCodeOk(c.sResponse, nullptr, doc, nCode, v), c.bOk);
    if (c.nCode) {
      EXPECT_EQ(nCode, c.nCode);
    }
    if (!c.bOk) {
      EXPECT_NE(v.sErrorMessage().find(c.pszText), std::string::npos) << v.sErrorMessage();
    }
    if (c.nCode == 90003) {
      // The case with a symbolic name also sets this specific host error code.
      EXPECT_EQ(v.dwErrorCode(), 0x46002329u);
    }
  }
}

TEST_F(EbicsClient, IniSendsTheSecurityMediumHiaSendsZeros) {
  ClientPtr p = Client(4);
  p->SetSecurityMedium("0200");
  std::vector<std::string> aPosted;
  // The observer records each request before it is posted, so both survive the failed connections.
  p->SetPostObserverForTesting([&](const std::string& s) { aPosted.push_back(s); });
  CHostVariant v;
  EXPECT_FALSE(p->bExecute_INI(false, &v));  // nothing listens on the port
  // The failed connection yields this host error code.
  EXPECT_EQ(v.dwErrorCode(), 0x2800001u);
  EXPECT_FALSE(p->bExecute_HIA(false, &v));
  ASSERT_EQ(aPosted.size(), 2u);
  EXPECT_NE(aPosted[0].find("<SecurityMedium>0200</SecurityMedium>"), std::string::npos);
  EXPECT_NE(aPosted[1].find("<SecurityMedium>0000</SecurityMedium>"), std::string::npos);
  // The recorded INI request must validate against the H004 schema.
  EXPECT_EQ(sSchemaErrors(aPosted[0], sSchemaOf("H004")), "");
}

// 061101 names a segment; the upload sends that segment again.
TEST(EbicsResume, ContinuesWithTheNamedSegment) {
  // Named segments count from 1: 1 gives index 0, and 2 gives index 1 of 2. A number past the
  // count, zero, a negative number, or no segments at all gives -1.
  struct {
    long nNamed;
    std::size_t nCount;
    long nIndex;
  } kCases[] = {{1, 2, 0}, {2, 2, 1}, {3, 2, -1}, {0, 2, -1}, {-4, 2, -1}, {1, 0, -1}};
  for (const auto& c : kCases) EXPECT_EQ(NEbics::nResumeIndex(c.nNamed, c.nCount), c.nIndex) << c.nNamed;
}

TEST_F(EbicsClient, BankKeyFileNames) {
  ClientPtr p = Client(4, "BANK1");
  // The folder is kept as given, backslashes included; the file name is the host id, the protocol
  // version and the key version, followed by ".der".
  p->LoadBankKeys("C:\\bank\\");
  CHostVariant v;
  p->GetBankAuthenticationKey(&v);
  EXPECT_EQ(v.sText(), "C:\\bank\\BANK1_H004X002.der");
  p->GetBankEncryptionKey(&v);
  EXPECT_EQ(v.sText(), "C:\\bank\\BANK1_H004E002.der");
  // Nothing loaded: nothing written.
  std::string sDir = sTempDir() + "/nokeys/";
  std::filesystem::create_directories(sDir);
  // bSaveBankKeys fails and the folder stays empty.
  EXPECT_FALSE(p->bSaveBankKeys(sDir.c_str(), &v));
  EXPECT_TRUE(std::filesystem::is_empty(sDir));
}

TEST_F(EbicsClient, HostIdThatWouldLeaveTheKeyFolderIsRefused) {
  // Cases: path separators of either kind, "." and "..", an empty id, a control character, and a
  // 36-character id.
  const char* kBad[] = {"../etc", "a/b", "a\\b",  "..",
                        ".",      "",    "A\x01", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"};
  for (const char* psz : kBad) {
    SCOPED_TRACE(psz);
    ClientPtr p = Client(4, psz);
    p->LoadBankKeys("keys/");
    CHostVariant vKey;
    p->GetBankAuthenticationKey(&vKey);
    // No bank key path is built from such an id, so reading it back gives an error.
    EXPECT_TRUE(vKey.bIsError());
    CHostVariant v;
    EXPECT_FALSE(p->bExecute_HAA(false, &v));  // refused before anything is sent
    // The error must not come from the posting function, which shows the refusal happens before
    // sending.
    EXPECT_EQ(v.sErrorMessage().find("CEBICS::__sPost"), std::string::npos) << v.sErrorMessage();
    EXPECT_FALSE(p->bExecute_HPB(&v));
    EXPECT_EQ(v.sErrorMessage().find("CEBICS::__sPost"), std::string::npos) << v.sErrorMessage();
  }
  // Protocol 7 gives H007, and HPB refuses it with an error naming that version.
  ClientPtr pVersion = Client(7, "BANK1");
  CHostVariant v;
  EXPECT_FALSE(pVersion->bExecute_HPB(&v));
  EXPECT_NE(v.sErrorMessage().find("H007"), std::string::npos) << v.sErrorMessage();
}

}  // namespace
