/*
 * Tests CCertStore on folders inside the shared temporary folder, where each certificate is a PEM
 * file named after its SHA-1 thumbprint. Certificates come from bCreateSelfSigned, or from the
 * openssl-made bank.crt for chain checks. A private key is shown to work by signing with it and
 * verifying with the public key. The cases cover adding with or without a PIN, lookup by
 * thumbprint and by issuer and usage, skipping unreadable files, the default folder chosen from
 * environment variables, chain checks with an extra CA file, and self-signed generation.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "crypto/base64.h"
#include "crypto/certificate.h"
#include "crypto/certstore.h"
#include "crypto/keygen.h"
#include "crypto/rsa.h"
#include "cryptotest.h"

using namespace NCrypto;
using namespace NCryptoTest;

namespace {
// EXPECT rather than ASSERT, so a failed creation carries on with an empty certificate and the
// test's later checks fail.
CCertificate NewCert(const std::string& sName, std::uint32_t dwUsage) {
  SSelfSignedRequest req;
  req.sCommonName = sName;
  req.dwKeyUsage = dwUsage;
  CCertificate c;
  std::string sError;
  EXPECT_TRUE(bCreateSelfSigned(req, c, sError)) << sError;
  return c;
}

// The permission bits of a path, or -1 when stat fails.
int Mode(const std::string& s) {
  struct stat st {};
  return ::stat(s.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// Signs and verifies once, to show the private key works.
bool KeyWorks(CCertificate& c) {
  CRsa priv, pub;
  std::string sSig;
  // true asks for the private key and false for the public one; verification succeeds only when
  // the two belong together.
  return priv.bUseCertificate(c, true) && priv.bSignSha256("x", sSig) && pub.bUseCertificate(c, false) &&
         pub.bVerifySha256("x", sSig);
}
}  // namespace

TEST(CertStore, AddThenFindByThumbprintInAnyCase) {
  std::string sDir = sPath("store1");
  CCertStore store(sDir);
  CCertificate c = NewCert("Signer", kKeyUsageDigitalSignature | kKeyUsageNonRepudiation);
  ASSERT_TRUE(store.bAdd(c)) << store.sLastError();
  std::string sThumb = c.sThumbprintSha1();
  // The folder is open only to its owner (0700), and each file is readable only by its owner
  // (0600).
  EXPECT_EQ(Mode(sDir), 0700);
  EXPECT_EQ(Mode(sDir + "/" + sThumb + ".pem"), 0600);
  std::string sLower = sThumb;
  for (char& ch : sLower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::string sColons;
  // A colon between every two hex characters.
  for (std::size_t i = 0; i < sThumb.size(); i += 2) {
    if (i) sColons += ':';
    sColons += sThumb.substr(i, 2);
  }
  for (const std::string& s : {sThumb, sLower, sColons}) {
    CCertificate found;
    ASSERT_TRUE(store.bFindByThumbprint(s, found)) << s << store.sLastError();
    EXPECT_EQ(found.sDer(), c.sDer());
    EXPECT_TRUE(KeyWorks(found));
  }
  EXPECT_EQ(store.aThumbprints(), std::vector<std::string>{sThumb});
  CCertificate none;
  // A well-formed thumbprint that is not in the store fails with "introuvable"; a 5-character one
  // also fails, and the output stays unloaded.
  EXPECT_FALSE(store.bFindByThumbprint(std::string(40, '0'), none));
  EXPECT_NE(store.sLastError().find("introuvable"), std::string::npos);
  EXPECT_FALSE(store.bFindByThumbprint("12345", none));
  EXPECT_FALSE(none.bIsLoaded());
}

// A PIN is the passphrase of an encrypted key; it is asked for at first use.
TEST(CertStore, EncryptedKeyOpensWithThePin) {
  CCertStore store(sPath("store2"));
  CCertificate c = NewCert("Card", kKeyUsageDigitalSignature);
  // A PIN makes the stored key an encrypted PKCS#8 block.
  ASSERT_TRUE(store.bAdd(c, "1234"));
  std::string sFile = sReadFile(sPath("store2/" + c.sThumbprintSha1() + ".pem"));
  EXPECT_NE(sFile.find("ENCRYPTED PRIVATE KEY"), std::string::npos);
  CCertificate found;
  ASSERT_TRUE(store.bFindByThumbprint(c.sThumbprintSha1(), found));
  EXPECT_TRUE(found.bHasPrivateKey());
  // Without a PIN the key cannot be unlocked, and the error names the PIN.
  EXPECT_FALSE(found.bUnlockPrivateKey());
  EXPECT_NE(found.sLastError().find("PIN"), std::string::npos);
  found.SetSmartCardPin("9999");
  // With a wrong PIN signing fails, and the error text does not repeat the PIN.
  EXPECT_FALSE(KeyWorks(found));
  EXPECT_EQ(found.sLastError().find("9999"), std::string::npos);
  found.SetSmartCardPin("1234");
  EXPECT_TRUE(KeyWorks(found));
}

TEST(CertStore, FindByIssuerAndKeyUsage) {
  CCertStore store(sPath("store3"));
  CCertificate sign = NewCert("Bank CA A", kKeyUsageDigitalSignature);
  CCertificate crypt = NewCert("Bank CA B", kKeyUsageKeyEncipherment);
  ASSERT_TRUE(store.bAdd(sign));
  ASSERT_TRUE(store.bAdd(crypt));
  CCertificate found;
  ASSERT_TRUE(store.bFindByIssuerAndUsage("Bank CA B", kKeyUsageKeyEncipherment, found));
  EXPECT_EQ(found.sDer(), crypt.sDer());
  // An empty issuer matches any issuer.
  ASSERT_TRUE(store.bFindByIssuerAndUsage("", kKeyUsageDigitalSignature, found));
  EXPECT_EQ(found.sDer(), sign.sDer());
  // The right issuer with the wrong usage gives no match.
  EXPECT_FALSE(store.bFindByIssuerAndUsage("Bank CA A", kKeyUsageKeyEncipherment, found));
  EXPECT_FALSE(store.bFindByIssuerAndUsage("Other", 0, found));
}

// Junk files in the folder are skipped, not fatal.
TEST(CertStore, UnreadableFilesAreSkipped) {
  std::string sDir = sPath("store4");
  CCertStore store(sDir);
  CCertificate c = NewCert("Good", kKeyUsageDigitalSignature);
  ASSERT_TRUE(store.bAdd(c));
  // A PEM with a damaged body and an empty file: neither stops the search, and neither appears in
  // the list.
  WriteFile(sDir + "/broken.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
  WriteFile(sDir + "/empty.pem", "");
  CCertificate found;
  EXPECT_TRUE(store.bFindByThumbprint(c.sThumbprintSha1(), found)) << store.sLastError();
  EXPECT_EQ(store.aThumbprints().size(), 1u);
}

// Folder precedence: WEBSERVICE_CERTSTORE as it stands, then XDG_CONFIG_HOME plus
// webservice/certs, then HOME plus .config/webservice/certs.
TEST(CertStore, DefaultFolderFollowsTheEnvironment) {
  ::setenv("WEBSERVICE_CERTSTORE", "/some/store", 1);
  EXPECT_EQ(CCertStore::sDefaultFolder(), "/some/store");
  ::unsetenv("WEBSERVICE_CERTSTORE");
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(CCertStore::sDefaultFolder(), "/xdg/webservice/certs");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(CCertStore::sDefaultFolder(), "/home/u/.config/webservice/certs");
  // The certificate's own look-up goes through the default store.
  std::string sDir = sPath("store5");
  ::setenv("WEBSERVICE_CERTSTORE", sDir.c_str(), 1);
  CCertificate c = NewCert("Default", kKeyUsageDigitalSignature);
  // A default-constructed store writes to the folder named by the variable just set.
  ASSERT_TRUE(CCertStore().bAdd(c));
  CCertificate found;
  // The second argument names the thumbprint's format: read as hex it is found, read as base64 it
  // is not.
  EXPECT_TRUE(found.bLoadByThumbprint(c.sThumbprintSha1(), "hex")) << found.sLastError();
  EXPECT_FALSE(found.bLoadByThumbprint(c.sThumbprintSha1(), "base64"));
  ::unsetenv("WEBSERVICE_CERTSTORE");
}

TEST(CertStore, ChainCheckUsesTheExtraCaFile) {
  MakeOpenSslFiles();
  CCertificate bank;
  ASSERT_TRUE(bank.bLoadFromBytes(sReadFile(sPath("bank.crt"))));
  CCertStore store(sPath("store6"));
  // With no extra CA file in code or in the variable, the self-signed certificate fails and the
  // error mentions "self".
  CCertStore::SetExtraCaFile("");
  ::unsetenv("WEBSERVICE_CAFILE");
  EXPECT_FALSE(store.bVerifyChain(bank));  // self-signed, not a system root
  EXPECT_NE(store.sLastError().find("self"), std::string::npos) << store.sLastError();
  ::setenv("WEBSERVICE_CAFILE", sPath("bank.crt").c_str(), 1);
  // With nothing set in code, the variable supplies the extra CA file.
  EXPECT_EQ(CCertStore::sExtraCaFile(), sPath("bank.crt"));
  EXPECT_TRUE(store.bVerifyChain(bank)) << store.sLastError();
  ::unsetenv("WEBSERVICE_CAFILE");
  // A file set in code that does not exist makes the check fail; clearing it afterwards keeps it
  // out of other tests.
  CCertStore::SetExtraCaFile(sPath("missing.crt"));
  EXPECT_FALSE(store.bVerifyChain(bank));
  CCertStore::SetExtraCaFile("");
}

TEST(KeyGen, SelfSignedCertificatesCarryTheRequestedUsage) {
  // A UTF-8 common name comes back unchanged, and a self-signed certificate names itself as
  // issuer.
  CCertificate c = NewCert("Zoé Subscriber", kKeyUsageKeyEncipherment);
  EXPECT_EQ(c.sSubjectCommonName(), "Zoé Subscriber");
  EXPECT_EQ(c.sIssuerCommonName(), "Zoé Subscriber");
  EXPECT_EQ(c.dwKeyUsage(), kKeyUsageKeyEncipherment);
  EXPECT_FALSE(c.bExpired());
  EXPECT_NE(c.sSerialDecimal(), "0");
  WriteFile(sPath("gen.pem"), c.sPem());
  // openssl's text dump must show Key Usage marked critical, followed by Key Encipherment.
  EXPECT_EQ(nRun("openssl x509 -in gen.pem -noout -text | grep -A1 'Key Usage: critical' | grep -q 'Key "
                 "Encipherment'"),
            0);
  CCertificate bad;
  std::string sError;
  SSelfSignedRequest req;
  // A request with no common name is refused and an error text is given.
  EXPECT_FALSE(bCreateSelfSigned(req, bad, sError));  // no name
  EXPECT_FALSE(sError.empty());
}
