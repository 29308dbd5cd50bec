// Client certificates on request of the server.
#include <sys/stat.h>

#include <filesystem>

#include "crypto/certstore.h"
#include "net/socketconnect.h"
#include "net/tlschannel.h"
#include "net/tlsclientcert.h"
#include "tests/net/nettest.h"

namespace NNetDialogue {
namespace {

using NNetTest::CPeers;
namespace fs = std::filesystem;

// Each test starts and ends with the store folder removed, so a certificate written by one test
// can never be chosen in the next.
class TlsClientCert : public ::testing::Test {
 protected:
  void SetUp() override {
    m_sStore = CPeers::sStore();
    // ASSERT_EQ returns from SetUp before remove_all runs, so the folder is deleted only when it
    // is the very folder CCertStore reads and the peers point to.
    ASSERT_EQ(NCrypto::CCertStore().sFolder(), m_sStore);
    fs::remove_all(m_sStore);
  }
  void TearDown() override { fs::remove_all(m_sStore); }
  // Connects over TLS to the given test peer, sends a GET for /whoami and returns the answer's
  // body. On a failed handshake it returns the channel's last error with a prefix instead, so a
  // failing equality check prints the reason.
  std::string sWhoAmI(NNetTest::EPeer e) {
    CSocketConnect s;
    s.SetIoTimeout(5000);
    // The channel is attached before bConnecter, so connecting includes the handshake and a
    // refused handshake makes bConnecter return false.
    s.AttachTLS(std::make_unique<CTLSChannel>(s));
    if (!s.bConnecter("localhost", CPeers::nPort(e))) return "handshake failed: " + s.pGetTLS()->sLastError();
    s.dwSendValue(NNetTest::sGet("/whoami"));
    std::string sAnswer;
    s.dwReceiveValue(sAnswer, NNetTest::nHttpComplete);
    return NNetTest::sBody(sAnswer);
  }
  std::string m_sStore;
};

// The store holds a self-made certificate and the test client's certificate with its key in one
// PEM file. The kClientCa peer must see the latter's subject, so the issuer the server lists
// decides the choice.
TEST_F(TlsClientCert, StoreCertificateFromAListedIssuerIsChosen) {
  // A self-signed client certificate first, the one the server accepts second.
  NCrypto::CCertStore store;
  NCrypto::CCertificate other;
  std::string sError;
  ASSERT_TRUE(NNetDialogue::bCreateClientCertificate("someone else", other, sError)) << sError;
  ASSERT_TRUE(store.bAdd(other));
  NTestSupport::bWriteFile(m_sStore + "/client.pem",
                           NTestSupport::sReadFile(CPeers::sFile("client.pem")) +
                               NTestSupport::sReadFile(CPeers::sFile("client.key")));
  EXPECT_EQ(sWhoAmI(NNetTest::kClientCa), "CN=WS test client");
}

// With an empty store, the certificate the server asks for is made on the spot: its subject starts
// with "CN=" and either contains " at " or is exactly "CN=localuser".
TEST_F(TlsClientCert, SelfSignedCertificateIsMadeWhenTheStoreIsEmpty) {
  std::string sDn = sWhoAmI(NNetTest::kAnyClient);
  EXPECT_EQ(sDn.rfind("CN=", 0), 0u) << sDn;
  EXPECT_TRUE(sDn.find(" at ") != std::string::npos || sDn == "CN=localuser") << sDn;
  std::vector<fs::path> aFiles;
  for (const auto& e : fs::directory_iterator(m_sStore)) aFiles.push_back(e.path());
  ASSERT_EQ(aFiles.size(), 1u);
  // Masking with perms::all keeps only permission bits, so the file must be owner read and write
  // and nothing else.
  EXPECT_EQ(fs::status(aFiles[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  std::string sText;
  ASSERT_TRUE(
      NTestSupport::bRunProgram({"openssl", "x509", "-in", aFiles[0].string(), "-noout", "-text"}, &sText));
  EXPECT_NE(sText.find("sha256WithRSAEncryption"), std::string::npos);
  EXPECT_NE(sText.find("Public-Key: (2048 bit)"), std::string::npos);
  EXPECT_NE(sText.find("TLS Web Client Authentication"), std::string::npos);
  // The next handshake takes the stored certificate instead of making one.
  EXPECT_EQ(sWhoAmI(NNetTest::kAnyClient), sDn);
  EXPECT_EQ(std::distance(fs::directory_iterator(m_sStore), fs::directory_iterator()), 1);
}

// With the third argument false, nDefaultClientCert gives kSecNoClientCert, loads nothing and does
// not even create the store folder.
TEST_F(TlsClientCert, NoCertificateBeforeTheServerAsks) {
  NCrypto::CCertificate cert;
  EXPECT_EQ(CTLSChannel::nDefaultClientCert(cert, {}, false), kSecNoClientCert);
  EXPECT_FALSE(cert.bIsLoaded());
  EXPECT_FALSE(fs::exists(m_sStore));
}

}  // namespace
}  // namespace NNetDialogue
