// Certificates, public keys and RSA against files and operations of the
// openssl command line.
#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "crypto/certificate.h"
#include "crypto/digest.h"
#include "crypto/ebicskeydigest.h"
#include "crypto/publickey.h"
#include "crypto/rsa.h"
#include "cryptotest.h"

using namespace NCrypto;
using namespace NCryptoTest;

class Keys : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the files read below through sPath must exist by
  // then.
  static void SetUpTestSuite() { MakeOpenSslFiles(); }
  // Loads bank.p12 with the default password argument. EXPECT rather than ASSERT means a failure
  // still returns an unloaded certificate, and the caller's later steps then fail.
  static CCertificate BankWithKey() {
    CCertificate c;
    EXPECT_TRUE(c.bLoadPkcs12(sReadFile(sPath("bank.p12")))) << c.sLastError();
    return c;
  }
};

TEST_F(Keys, CertificateLoadsFromDerPemAndBase64) {
  std::string sDer = sReadFile(sPath("bank.der"));
  // DER bytes, the PEM file and base64 of the DER must all load to the same DER. A certificate
  // alone carries no private key.
  for (const std::string& s : {sDer, sReadFile(sPath("bank.crt")), sBase64Encode(sDer)}) {
    CCertificate c;
    ASSERT_TRUE(c.bLoadFromBytes(s)) << c.sLastError();
    EXPECT_EQ(c.sDer(), sDer);
    EXPECT_FALSE(c.bHasPrivateKey());
  }
  CCertificate c;
  ASSERT_TRUE(c.bLoadFromBase64(sBase64Encode(sDer)));
  EXPECT_EQ(c.sDerBase64(), sBase64Encode(sDer));
  // The PEM output must match the openssl-written file byte for byte, line breaks included.
  EXPECT_EQ(c.sPem(), sReadFile(sPath("bank.crt")));
}

TEST_F(Keys, CertificateFieldsMatchOpenSsl) {
  CCertificate c;
  ASSERT_TRUE(c.bLoadFromBytes(sReadFile(sPath("bank.der"))));
  EXPECT_EQ(c.sIssuerCommonName(), "Test Bank");
  EXPECT_EQ(c.sSerialDecimal(), "1234567890123456789");
  EXPECT_EQ(c.sSubject(), "CN=Test Bank,O=Test");
  EXPECT_FALSE(c.bExpired());
  // The validity span must be 30 days, within two seconds.
  EXPECT_NEAR(static_cast<double>(c.tNotAfter() - c.tNotBefore()), 30 * 86400.0, 2);
  EXPECT_EQ(c.dwKeyUsage(), kKeyUsageDigitalSignature | kKeyUsageKeyEncipherment);
  // sed strips everything up to "=" and every colon from openssl's fingerprint line. The
  // thumbprint must therefore be bare upper-case hex, with the appended "\n" standing for the line
  // end openssl writes.
  ASSERT_EQ(nRun("openssl x509 -in bank.crt -noout -fingerprint -sha1 | sed 's/.*=//; s/://g' > fp.txt"), 0);
  EXPECT_EQ(c.sThumbprintSha1() + "\n", sReadFile(sPath("fp.txt")));
}

TEST_F(Keys, ExpiredCertificateIsReported) {
  const char* pszScript =
      "import sys, datetime\n"
      "from cryptography import x509\n"
      "from cryptography.x509.oid import NameOID\n"
      "from cryptography.hazmat.primitives import hashes, serialization\n"
      "from cryptography.hazmat.primitives.asymmetric import rsa\n"
      "k = rsa.generate_private_key(public_exponent=65537, key_size=1024)\n"
      "n = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, 'Old')])\n"
      "t = datetime.datetime(2020, 1, 1)\n"
      "c = x509.CertificateBuilder().subject_name(n).issuer_name(n).public_key(k.public_key())"
      ".serial_number(7).not_valid_before(t).not_valid_after(t + datetime.timedelta(days=1))"
      ".sign(k, hashes.SHA256())\n"
      "open(sys.argv[1], 'wb').write(c.public_bytes(serialization.Encoding.DER))\n";
  // The script writes a self-signed certificate, serial 7, whose one-day validity lies long in the
  // past.
  ASSERT_EQ(nPython(pszScript, "old.der"), 0);
  CCertificate c;
  ASSERT_TRUE(c.bLoadFromBytes(sReadFile(sPath("old.der"))));
  EXPECT_TRUE(c.bExpired());
  EXPECT_EQ(c.sSerialDecimal(), "7");
}

TEST_F(Keys, Pkcs12ModernLegacyAndWithPassword) {
  std::string sDer = sReadFile(sPath("bank.der"));
  for (const char* pszFile : {"bank.p12", "bank-legacy.p12"}) {
    CCertificate c;
    // Both the current and the legacy PKCS#12 encryption must open with an empty password and give
    // a usable private key.
    ASSERT_TRUE(c.bLoadPkcs12(sReadFile(sPath(pszFile)), "")) << pszFile << ": " << c.sLastError();
    EXPECT_EQ(c.sDer(), sDer);
    EXPECT_TRUE(c.bUnlockPrivateKey()) << c.sLastError();
  }
  CCertificate c;
  EXPECT_FALSE(c.bLoadPkcs12(sReadFile(sPath("bank-secret.p12")), ""));
  // The error must name the format but must not echo the password.
  EXPECT_NE(c.sLastError().find("PKCS#12"), std::string::npos);
  EXPECT_EQ(c.sLastError().find("secret"), std::string::npos);
  EXPECT_FALSE(c.bLoadPkcs12(sReadFile(sPath("bank-secret.p12")), "wrong"));
  EXPECT_TRUE(c.bLoadPkcs12(sReadFile(sPath("bank-secret.p12")), "secret")) << c.sLastError();
  // Our own export reads back and through openssl.
  std::string sP12;
  // The export uses an empty password, which is why openssl reads it with "-passin pass:".
  ASSERT_TRUE(c.bExportPkcs12(sP12)) << c.sLastError();
  WriteFile(sPath("ours.p12"), sP12);
  EXPECT_EQ(nRun("openssl pkcs12 -in ours.p12 -passin pass: -nodes -out ours-p12.pem"), 0);
  CCertificate d;
  EXPECT_TRUE(d.bLoadPkcs12(sP12));
  EXPECT_TRUE(d.bHasPrivateKey());
}

TEST_F(Keys, CorruptInputFailsWithAText) {
  std::string sDer = sReadFile(sPath("bank.der"));
  std::string sP12 = sReadFile(sPath("bank.p12"));
  std::string sPem = sReadFile(sPath("bank.crt"));
  // The bad inputs are: empty, cut DER, DER with trailing bytes, half a PEM, a PEM whose body is
  // not a certificate, cut base64 and a DER header announcing more bytes than follow. Each must
  // fail with a text, leave nothing loaded and refuse a public-key export.
  std::string aBad[] = {"",
                        sDer.substr(0, sDer.size() - 10),
                        sDer + "trailing",
                        sPem.substr(0, sPem.size() / 2),
                        "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
                        sBase64Encode(sDer).substr(0, 101),
                        "\x30\x82\xff\xff"};
  for (const std::string& s : aBad) {
    CCertificate c;
    EXPECT_FALSE(c.bLoadFromBytes(s));
    EXPECT_FALSE(c.sLastError().empty());
    EXPECT_FALSE(c.bIsLoaded());
    CPublicKey k;
    EXPECT_FALSE(c.bExportPublicKey(k));
  }
  // Empty input, half a PKCS#12 file and a plain DER certificate must all fail as PKCS#12.
  for (const std::string& s : {std::string(), sP12.substr(0, sP12.size() / 2), sDer}) {
    CCertificate c;
    EXPECT_FALSE(c.bLoadPkcs12(s));
    EXPECT_FALSE(c.sLastError().empty());
  }
  std::string sFlipped = sP12;
  sFlipped[sFlipped.size() - 40] ^= 1;  // inside the MAC or its data
  CCertificate c;
  EXPECT_FALSE(c.bLoadPkcs12(sFlipped));
}

TEST_F(Keys, PublicKeyFormsRoundTripAndMatchOpenSsl) {
  CCertificate cert;
  ASSERT_TRUE(cert.bLoadFromBytes(sReadFile(sPath("bank.der"))));
  CPublicKey key;
  ASSERT_TRUE(cert.bExportPublicKey(key));
  EXPECT_EQ(key.nBits(), 2048);
  EXPECT_EQ(key.sExponent(), std::string("\x01\x00\x01", 3));
  ASSERT_EQ(nRun("openssl pkey -pubin -in spki.pem -outform DER "
                 "-out spki.der && openssl rsa -pubin -in spki.pem -RSAPublicKey_out -out pkcs1.pem"),
            0);
  // sDer is the SubjectPublicKeyInfo form, while sPem is the PKCS#1 "RSA PUBLIC KEY" form that
  // -RSAPublicKey_out writes.
  EXPECT_EQ(key.sDer(), sReadFile(sPath("spki.der")));
  EXPECT_EQ(key.sPem(), sReadFile(sPath("pkcs1.pem")));
  // bLoadFromText must accept XML, both PEM forms, base64 DER, and XML with a "ds:" prefix and a
  // line break between elements. Every one must give the same DER.
  for (const std::string& s : {key.sXml(), key.sPem(), key.sDerBase64(), sReadFile(sPath("spki.pem")),
                               std::string("<ds:RSAKeyValue><ds:Modulus>") + sBase64Encode(key.sModulus()) +
                                   "</ds:Modulus>\n<ds:Exponent>AQAB</ds:Exponent></ds:RSAKeyValue>"}) {
    CPublicKey k;
    ASSERT_TRUE(k.bLoadFromText(s)) << s << k.sLastError();
    EXPECT_EQ(k.sDer(), key.sDer());
  }
  CPublicKey k;
  EXPECT_TRUE(k.bLoadDer(sReadFile(sPath("spki.der"))));
  for (const char* psz :
       {"", "<RSAPublicKey><Modulus>AAA</Modulus></RSAPublicKey>", "-----BEGIN PUBLIC KEY-----\nxx", "QUJD",
        "<RSAPublicKey><Modulus>AQID</Modulus><Exponent>AA==</Exponent></RSAPublicKey>"}) {
    EXPECT_FALSE(k.bLoadFromText(psz)) << psz;
    // k held a key loaded at 651 until this point, so a failed load must drop the earlier key, not
    // keep it.
    EXPECT_FALSE(k.bIsLoaded());
    EXPECT_FALSE(k.sLastError().empty());
  }
}

TEST_F(Keys, RsaInteroperatesWithOpenSsl) {
  CCertificate cert = BankWithKey();
  CRsa pub, priv;
  ASSERT_TRUE(pub.bUseCertificate(cert, false));
  ASSERT_TRUE(priv.bUseCertificate(cert, true)) << priv.sLastError();
  // Encrypt here, decrypt there, and back.
  std::string sKey = "0123456789ABCDEF", sCipher, sPlain;
  ASSERT_TRUE(pub.bEncrypt(sKey, sCipher));
  // A 2048-bit modulus gives 256-byte ciphertexts.
  EXPECT_EQ(sCipher.size(), 256u);
  WriteFile(sPath("tk.enc"), sCipher);
  ASSERT_EQ(
      nRun("openssl pkeyutl -decrypt -inkey bank.key -pkeyopt rsa_padding_mode:pkcs1 -in tk.enc -out tk.dec"),
      0);
  EXPECT_EQ(sReadFile(sPath("tk.dec")), sKey);
  ASSERT_EQ(nRun("openssl pkeyutl -encrypt -pubin -inkey spki.pem -in tk.dec -out tk2.enc"), 0);
  ASSERT_TRUE(priv.bDecrypt(sReadFile(sPath("tk2.enc")), sPlain)) << priv.sLastError();
  EXPECT_EQ(sPlain, sKey);
  // Sign here, verify there, and back.
  std::string sData = "order data\r\n", sSig;
  WriteFile(sPath("data.txt"), sData);
  ASSERT_TRUE(priv.bSignSha256(sData, sSig));
  WriteFile(sPath("data.sig"), sSig);
  // openssl checks our signature against the SubjectPublicKeyInfo PEM, then signs with the same
  // key so that bVerifySha256 is checked the other way.
  EXPECT_EQ(nRun("openssl dgst -sha256 -verify spki.pem -signature data.sig data.txt"), 0);
  ASSERT_EQ(nRun("openssl dgst -sha256 -sign bank.key -out theirs.sig data.txt"), 0);
  EXPECT_TRUE(pub.bVerifySha256(sData, sReadFile(sPath("theirs.sig")))) << pub.sLastError();
  // One changed byte of data must fail verification and leave a text.
  EXPECT_FALSE(pub.bVerifySha256(sData + "x", sReadFile(sPath("theirs.sig"))));
  EXPECT_FALSE(pub.sLastError().empty());
  std::string sB64;
  ASSERT_TRUE(priv.bSignSha256Base64(sData, sB64));
  EXPECT_EQ(sB64, sBase64Encode(sSig));  // PKCS#1 v1.5 signatures are deterministic
}

TEST_F(Keys, RsaFailuresLeaveTexts) {
  CCertificate cert;
  ASSERT_TRUE(cert.bLoadFromBytes(sReadFile(sPath("bank.der"))));
  CRsa rsa;
  // The certificate from bank.der has no private key, so the private side is refused, with a
  // French message.
  EXPECT_FALSE(rsa.bUseCertificate(cert, true));  // no private key
  EXPECT_NE(rsa.sLastError().find("clé privée"), std::string::npos);
  ASSERT_TRUE(rsa.bUseCertificate(cert, false));
  std::string s;
  // A CRsa built from the public side alone can neither decrypt nor sign.
  EXPECT_FALSE(rsa.bDecrypt("x", s));
  EXPECT_FALSE(rsa.bSignSha256("x", s));
  EXPECT_FALSE(rsa.bEncrypt(std::string(300, 'x'), s));  // longer than the modulus allows
  CRsa priv;
  CCertificate full = BankWithKey();
  ASSERT_TRUE(priv.bUseCertificate(full, true));
  // A modulus-sized block that is not a ciphertext of this key must fail, as must one of the wrong
  // length.
  EXPECT_FALSE(priv.bDecrypt(std::string(256, '\x01'), s));
  EXPECT_FALSE(priv.bDecrypt("short", s));
  // rsa held a public key since 699. Because bEncrypt fails at 712, failed imports must leave rsa
  // without a usable key.
  EXPECT_FALSE(rsa.bImportXmlPublicKey("<RSAPublicKey/>"));
  CPublicKey none;
  EXPECT_FALSE(rsa.bImportPublicKey(none));
  EXPECT_FALSE(rsa.bEncrypt("x", s));
}

// The EBICS digest text: lower-case hex without leading zeros, exponent first.
TEST_F(Keys, EbicsKeyDigests) {
  CCertificate cert;
  ASSERT_TRUE(cert.bLoadFromBytes(sReadFile(sPath("bank.der"))));
  CPublicKey key;
  ASSERT_TRUE(cert.bExportPublicKey(key));
  std::string sText = sEbicsKeyDigestText(key);
  // Exponent 65537 is written as "10001", followed by one space.
  ASSERT_EQ(sText.substr(0, 6), "10001 ");
  EXPECT_EQ(sText.substr(6), sHexEncodeLower(key.sModulus()));
  EXPECT_NE(sText[6], '0');
  EXPECT_EQ(sEbicsPublicKeyDigest(key), sSha256(sText));
  // The certificate digest is SHA-256 over the DER bytes.
  EXPECT_EQ(sEbicsCertificateDigest(cert), sSha256(sReadFile(sPath("bank.der"))));
  // A modulus whose first hex digit is 0 loses it.
  CPublicKey small;
  // The modulus bytes 0a bc d1 give hex "0abcd1" and lose the leading zero, leaving "abcd1". The
  // exponent byte 03 gives "3".
  ASSERT_TRUE(small.bLoadModulusExponent(std::string("\x0a\xbc\xd1", 3), std::string("\x03", 1)));
  EXPECT_EQ(sEbicsKeyDigestText(small), "3 abcd1");
  // A key with nothing loaded gives an empty text.
  EXPECT_EQ(sEbicsKeyDigestText(CPublicKey()), "");
}
