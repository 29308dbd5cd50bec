// Why a server certificate is refused, in the channel's last error; and the
// choice of a client certificate that reaches a listed CA through an
// intermediate.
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

struct SRefusal {
  NNetTest::EPeer ePeer;
  const char* pszHost;
  const char* pszReason;  // part of the last error
  const char* pszDetail;  // and what the user can check
};

TEST(TlsRefusals, TheLastErrorSaysWhyTheCertificateWasRefused) {
  const SRefusal aCases[] = {
      {NNetTest::kExpired, "localhost", "certificat du serveur expiré depuis le ", "certificate has expired"},
      {NNetTest::kWrongHost, "localhost", "ne couvre pas le nom localhost", "CN=other.example"},
      {NNetTest::kTls, "127.0.0.2", "ne couvre pas le nom 127.0.0.2", "IP address mismatch"},
      {NNetTest::kUntrusted, "localhost", "émetteur du certificat du serveur non reconnu",
       "CN=WS test otherca"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszReason);
    if (std::string(c.pszHost) == "127.0.0.2") {
      // Connected to the right server, the handshake asked for another
      // address: the name checked is the one given to the handshake.
      CSocketConnect plain;
      plain.SetIoTimeout(5000);
      ASSERT_TRUE(plain.bConnecter("127.0.0.1", CPeers::nPort(c.ePeer)));
      auto pTls = std::make_unique<CTLSChannel>(plain);
      CTLSChannel* p = pTls.get();
      plain.AttachTLS(std::move(pTls));
      EXPECT_EQ(p->nHandshake("127.0.0.2"), kSecCertRejected);
      EXPECT_NE(p->sLastError().find(c.pszReason), std::string::npos) << p->sLastError();
      EXPECT_NE(p->sLastError().find(c.pszDetail), std::string::npos) << p->sLastError();
      continue;
    }
    CSocketConnect s;
    s.SetIoTimeout(5000);
    s.AttachTLS(std::make_unique<CTLSChannel>(s));
    EXPECT_FALSE(s.bConnecter(c.pszHost, CPeers::nPort(c.ePeer)));
    const std::string sWhy = s.pGetTLS()->sLastError();
    EXPECT_NE(sWhy.find(c.pszReason), std::string::npos) << sWhy;
    EXPECT_NE(sWhy.find(c.pszDetail), std::string::npos) << sWhy;
    // The socket's record carries the same words up to the caller.
    EXPECT_EQ(s.stGetError().sSystemText, sWhy);
  }
}

class TlsClientChain : public ::testing::Test {
 protected:
  void SetUp() override {
    m_sStore = CPeers::sStore();
    fs::remove_all(m_sStore);
    fs::create_directories(m_sStore);
  }
  void TearDown() override { fs::remove_all(m_sStore); }

  // openssl on the command line; false when it fails.
  bool bOpenssl(std::vector<std::string> aArgs) {
    aArgs.insert(aArgs.begin(), "openssl");
    std::string sOut;
    bool bOk = NTestSupport::bRunProgram(aArgs, &sOut);
    if (!bOk) ADD_FAILURE() << sOut;
    return bOk;
  }
  std::string m_sStore;
};

TEST_F(TlsClientChain, ACertificateUnderAListedCaThroughAnIntermediateIsChosen) {
  NTestSupport::CTempFolder dir;
  const std::string sRootPem = CPeers::sFile("clientca.pem"), sRootKey = CPeers::sFile("clientca.key");
  // An intermediate CA under the listed one, and a client certificate it issued.
  ASSERT_TRUE(
      NTestSupport::bWriteFile(dir / "ca.ext", "basicConstraints=critical,CA:TRUE\nkeyUsage=keyCertSign\n"));
  ASSERT_TRUE(
      NTestSupport::bWriteFile(dir / "leaf.ext", "extendedKeyUsage=clientAuth\nkeyUsage=digitalSignature\n"));
  ASSERT_TRUE(bOpenssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "mid.key", "-subj",
                        "/CN=WS test intermediate", "-out", dir / "mid.csr"}));
  ASSERT_TRUE(
      bOpenssl({"x509", "-req", "-in", dir / "mid.csr", "-CA", sRootPem, "-CAkey", sRootKey, "-set_serial",
                "7001", "-days", "30", "-extfile", dir / "ca.ext", "-out", dir / "mid.pem"}));
  ASSERT_TRUE(bOpenssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "leaf.key", "-subj",
                        "/CN=WS chained client", "-out", dir / "leaf.csr"}));
  ASSERT_TRUE(bOpenssl({"x509", "-req", "-in", dir / "leaf.csr", "-CA", dir / "mid.pem", "-CAkey",
                        dir / "mid.key", "-set_serial", "7002", "-days", "30", "-extfile", dir / "leaf.ext",
                        "-out", dir / "leaf.pem"}));
  // The store: a usable certificate of another issuer that comes first, the
  // chained one with its key, and the intermediate alone.
  NCrypto::CCertificate other;
  std::string sError;
  ASSERT_TRUE(bCreateClientCertificate("someone else", other, sError)) << sError;
  NCrypto::CCertStore store;
  ASSERT_TRUE(store.bAdd(other));
  fs::rename(m_sStore + "/" + other.sThumbprintSha1() + ".pem", m_sStore + "/0-other.pem");
  ASSERT_TRUE(NTestSupport::bWriteFile(
      m_sStore + "/1-client.pem",
      NTestSupport::sReadFile(dir / "leaf.pem") + NTestSupport::sReadFile(dir / "leaf.key")));
  ASSERT_TRUE(
      NTestSupport::bWriteFile(m_sStore + "/2-intermediate.pem", NTestSupport::sReadFile(dir / "mid.pem")));

  NCrypto::CCertificate chosen;
  ASSERT_EQ(CTLSChannel::nDefaultClientCert(chosen, {"CN=WS test clientca"}, true), kSecOk);
  EXPECT_EQ(chosen.sSubjectCommonName(), "WS chained client");
  // A server that lists no CA of ours still gets the first usable one.
  ASSERT_EQ(CTLSChannel::nDefaultClientCert(chosen, {"CN=Nobody"}, true), kSecOk);
  EXPECT_EQ(chosen.sSubjectCommonName(), "someone else");
}

}  // namespace
}  // namespace NNetDialogue
