// The TLS channel against nginx with certificates made for each case.
#include <sys/stat.h>

#include <filesystem>

#include "net/socketconnect.h"
#include "net/tlschannel.h"
#include "tests/net/nettest.h"

namespace NNetDialogue {
namespace {

using NNetTest::CPeers;

// A connecting socket with a TLS channel attached. The 5000 ms IO timeout makes a stalled
// handshake or read fail the test rather than hang it.
std::unique_ptr<CSocketConnect> pTlsSocket() {
  auto p = std::make_unique<CSocketConnect>();
  p->SetIoTimeout(5000);
  p->AttachTLS(std::make_unique<CTLSChannel>(*p));
  return p;
}

// Sends a GET for sPath and receives one framed answer; dw returns the IO word.
std::string sGetOver(CSocketConnect& s, const std::string& sPath, std::uint32_t& dw) {
  EXPECT_EQ(s.dwSendValue(NNetTest::sGet(sPath)), kIoSuccess);
  std::string sAnswer;
  dw = s.dwReceiveValue(sAnswer, NNetTest::nHttpComplete);
  return sAnswer;
}

TEST(TlsChannel, TrustedServerByNameAndByAddress) {
  // The server certificate must match both the host name and the loopback address.
  for (const char* pszHost : {"localhost", "127.0.0.1"}) {
    auto p = pTlsSocket();
    ASSERT_TRUE(p->bConnecter(pszHost, CPeers::nPort(NNetTest::kTls)))
        << pszHost << ": " << p->pGetTLS()->sLastError();
    EXPECT_EQ(p->pGetTLS()->sProtocol(), "TLSv1.3");
    EXPECT_EQ(p->pGetTLS()->sCipherSuite(), "TLS_AES_128_GCM_SHA256");  // our first choice
    std::uint32_t dw = 0;
    EXPECT_EQ(NNetTest::sBody(sGetOver(*p, "/small.txt", dw)), "hello from nginx\n");
    EXPECT_EQ(dw, kIoSuccess);
    EXPECT_TRUE(p->bGracefullShutdown());
  }
}

TEST(TlsChannel, LargeBodyAndKeepAlive) {
  auto p = pTlsSocket();
  ASSERT_TRUE(p->bConnecter("localhost", CPeers::nPort(NNetTest::kTls)));
  std::string sExpected = NTestSupport::sReadFile(CPeers::sFile("www/large.bin"));
  for (int i = 0; i < 2; ++i) {
    std::uint32_t dw = 0;
    // Comparing with == keeps the 5 MiB strings out of a failure message.
    EXPECT_EQ(NNetTest::sBody(sGetOver(*p, "/large.bin", dw)) == sExpected, true);
    EXPECT_EQ(dw, kIoSuccess);
  }
}

TEST(TlsChannel, ConnectAgainKeepsTheSessionReconnectShakesHandsAnew) {
  auto p = pTlsSocket();
  ASSERT_TRUE(p->bConnecter("localhost", CPeers::nPort(NNetTest::kTls)));
  // A second bConnecter on a connection that is already up succeeds without dropping it, so the
  // request after it still goes through.
  ASSERT_TRUE(p->bConnecter("localhost", CPeers::nPort(NNetTest::kTls)));  // already up
  std::uint32_t dw = 0;
  EXPECT_EQ(NNetTest::sBody(sGetOver(*p, "/small.txt", dw)), "hello from nginx\n");
  ASSERT_TRUE(p->bGracefullShutdown());
  // After the shutdown, bReconnect opens a new connection to the resolved address and shakes hands
  // again.
  ASSERT_TRUE(p->bReconnect()) << p->pGetTLS()->sLastError();
  EXPECT_EQ(NNetTest::sBody(sGetOver(*p, "/small.txt", dw)), "hello from nginx\n");
}

struct SRejected {
  NNetTest::EPeer ePeer;
  const char* pszHost;
  const char* pszWhy;
};

TEST(TlsChannel, BadServerCertificatesAreRejected) {
  // Each bad certificate fails in the handshake, with kSecCertRejected as the system error.
  const SRejected aCases[] = {
      {NNetTest::kWrongHost, "localhost", "the certificate names another host"},
      {NNetTest::kExpired, "localhost", "the certificate has expired"},
      {NNetTest::kUntrusted, "localhost", "the issuer is not trusted"},
  };
  for (const auto& c : aCases) {
    auto p = pTlsSocket();
    EXPECT_FALSE(p->bConnecter(c.pszHost, CPeers::nPort(c.ePeer))) << c.pszWhy;
    EXPECT_EQ(p->stGetError().dwCode, kErrHandshake) << c.pszWhy;
    EXPECT_EQ(static_cast<std::int32_t>(p->stGetError().dwSystemError), kSecCertRejected) << c.pszWhy;
  }
}

struct SName {
  NNetTest::EPeer ePeer;
  const char* pszName;
  bool bOk;
};

// The handshake on a connection that is already up checks the name given.
TEST(TlsChannel, NamesMatchAsForTheWeb) {
  const SName aCases[] = {
      {NNetTest::kWildcard, "a.test.example", true}, {NNetTest::kWildcard, "A.Test.Example", true},
      {NNetTest::kWildcard, "test.example", false},  {NNetTest::kWildcard, "a.b.test.example", false},
      {NNetTest::kTls, "LocalHost", true},           {NNetTest::kTls, "127.0.0.1", true},
      {NNetTest::kTls, "127.0.0.2", false},          {NNetTest::kTls, "::1", false},
      {NNetTest::kTls, "localhost.example", false},
  };
  for (const auto& [ePeer, pszName, bOk] : aCases) {
    CSocketConnect s;
    // Connecting by address means no name is checked yet; only the argument given to nHandshake is
    // matched.
    ASSERT_TRUE(s.bConnecter("127.0.0.1", CPeers::nPort(ePeer)));
    // A channel made directly on the socket and not attached to it, so the handshake can be driven
    // by hand.
    CTLSChannel channel(s);
    EXPECT_EQ(channel.nHandshake(pszName), bOk ? kSecOk : kSecCertRejected) << pszName;
  }
}

TEST(TlsChannel, ServerCheckCallbackDecidesLast) {
  auto p = pTlsSocket();
  std::string sSeen;
  // The callback returns false even for the valid localhost certificate, which rejects the
  // connection with kSecCertRejected.
  p->pGetTLS()->SetServerCheck([&](const NCrypto::CCertificate& cert, std::uint32_t) {
    sSeen = cert.sSubjectCommonName();
    return false;
  });
  EXPECT_FALSE(p->bConnecter("localhost", CPeers::nPort(NNetTest::kTls)));
  EXPECT_EQ(sSeen, "localhost");
  EXPECT_EQ(static_cast<std::int32_t>(p->stGetError().dwSystemError), kSecCertRejected);
}

TEST(TlsChannel, OldProtocolsOnlyWhenASettingAllowsThem) {
  auto p = pTlsSocket();
  // With the default minimum protocol, the TLS 1.1 server is refused in the handshake.
  EXPECT_FALSE(p->bConnecter("localhost", CPeers::nPort(NNetTest::kTls11)));
  EXPECT_EQ(p->stGetError().dwCode, kErrHandshake);
  auto q = pTlsSocket();
  q->pGetTLS()->SetMinimumProtocol(ETlsProtocol::kTls11);
  // Some OpenSSL builds cannot do TLS 1.1 even when it is allowed, so the test is skipped rather
  // than failed.
  if (!q->bConnecter("localhost", CPeers::nPort(NNetTest::kTls11))) {
    GTEST_SKIP() << "TLS 1.1 unavailable in this OpenSSL: " << q->pGetTLS()->sLastError();
  }
  EXPECT_EQ(q->pGetTLS()->sProtocol(), "TLSv1.1");
}

TEST(TlsChannel, CloseNotifyEndsTheData) {
  auto p = pTlsSocket();
  ASSERT_TRUE(p->bConnecter("localhost", CPeers::nPort(NNetTest::kTls)));
  ASSERT_EQ(p->dwSendValue(NNetTest::sGet("/small.txt", "localhost", true)), kIoSuccess);
  std::string sAnswer;
  auto fnAtClose = [](const char*, std::size_t, std::size_t&, bool bClosed) { return bClosed ? 1 : 0; };
  // nginx's close_notify ends the data: the check accepts at the close, and the word carries both
  // the complete and the lost flags.
  EXPECT_EQ(p->dwReceiveValue(sAnswer, fnAtClose), kIoFlagComplete | kIoFlagLost);
  EXPECT_EQ(NNetTest::sBody(sAnswer), "hello from nginx\n");
  // After the peer has closed, our own shutdown still succeeds and leaves no error recorded.
  EXPECT_TRUE(p->bGracefullShutdown()) << p->stGetError().sSystemText;
  EXPECT_EQ(p->stGetError().dwCode, 0u);
}

}  // namespace
}  // namespace NNetDialogue
