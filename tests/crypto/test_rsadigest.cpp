// Signing a SHA-256 digest taken elsewhere, for data hashed piece by piece.
#include <gtest/gtest.h>

#include "crypto/base64.h"
#include "crypto/certificate.h"
#include "crypto/digest.h"
#include "crypto/rsa.h"
#include "cryptotest.h"

using namespace NCrypto;
using namespace NCryptoTest;

namespace {

// Fixture whose SetUp loads the PKCS#12 test certificate and hands it to m_rsa with true as the
// second argument; the public-only CRsa in the second test gets false instead and is refused for
// signing.
class RsaDigest : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so bank.p12 and spki.pem exist before any SetUp reads them
  // through sPath.
  static void SetUpTestSuite() { MakeOpenSslFiles(); }
  void SetUp() override {
    ASSERT_TRUE(m_cert.bLoadPkcs12(sReadFile(sPath("bank.p12")))) << m_cert.sLastError();
    ASSERT_TRUE(m_rsa.bUseCertificate(m_cert, true)) << m_rsa.sLastError();
  }
  CCertificate m_cert;
  CRsa m_rsa;
};

// PKCS#1 v1.5 is deterministic: the digest's signature is the data's, and
// openssl verifies it against the data.
TEST_F(RsaDigest, SigningTheDigestEqualsSigningTheData) {
  // Three inputs: empty data, a short CRLF-terminated line, and 100000 non-ASCII bytes.
  for (const std::string& sData :
       {std::string(), std::string("order data\r\n"), std::string(100000, '\xe9')}) {
    std::string sFromData, sFromDigest, sB64;
    ASSERT_TRUE(m_rsa.bSignSha256(sData, sFromData)) << m_rsa.sLastError();
    // The digest is computed separately with sSha256, so equal outputs show that bSignSha256Digest
    // signs exactly what bSignSha256 signs after hashing the data itself.
    ASSERT_TRUE(m_rsa.bSignSha256Digest(sSha256(sData), sFromDigest)) << m_rsa.sLastError();
    EXPECT_EQ(sFromDigest, sFromData) << sData.size() << " bytes";
    ASSERT_TRUE(m_rsa.bSignSha256DigestBase64(sSha256(sData), sB64));
    // The Base64 variant must match plain Base64 of the raw signature bytes.
    EXPECT_EQ(sB64, sBase64Encode(sFromData));
  }
  // The data and its signature go to disk so the openssl command line checks them with spki.pem;
  // exit status 0 means verified.
  WriteFile(sPath("digest-data.txt"), "order data\r\n");
  std::string sSig;
  ASSERT_TRUE(m_rsa.bSignSha256Digest(sSha256("order data\r\n"), sSig));
  WriteFile(sPath("digest-data.sig"), sSig);
  EXPECT_EQ(nRun("openssl dgst -sha256 -verify spki.pem -signature digest-data.sig digest-data.txt"), 0);
}

TEST_F(RsaDigest, OnlyA32ByteDigestWithAPrivateKeyIsSigned) {
  // Starts non-empty, so the later check shows that a refused call clears its output.
  std::string s = "left over";
  // Lengths 0, 31 and 33, on both sides of the required 32.
  for (const std::string& sDigest : {std::string(), std::string(31, 'x'), std::string(33, 'x')}) {
    EXPECT_FALSE(m_rsa.bSignSha256Digest(sDigest, s)) << sDigest.size();
    EXPECT_TRUE(s.empty());
    EXPECT_NE(m_rsa.sLastError().find("32 attendus"), std::string::npos) << m_rsa.sLastError();
  }
  CRsa pub;
  ASSERT_TRUE(pub.bUseCertificate(m_cert, false));
  EXPECT_FALSE(pub.bSignSha256DigestBase64(sSha256("x"), s));
  EXPECT_NE(pub.sLastError().find("clé privée"), std::string::npos) << pub.sLastError();
}

}  // namespace
