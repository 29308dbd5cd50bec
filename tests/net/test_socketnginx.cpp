// Plain connections to nginx on loopback.
#include "net/socketconnect.h"
#include "tests/net/nettest.h"

namespace NNetDialogue {
namespace {

using NNetTest::CPeers;

// Sends the request, expecting success, then receives one framed answer; the IO word comes back
// through dw for the caller to check.
std::string sExchange(CSocketConnect& s, const std::string& sRequest, std::uint32_t& dw) {
  EXPECT_EQ(s.dwSendValue(sRequest), kIoSuccess);
  std::string sAnswer;
  dw = s.dwReceiveValue(sAnswer, NNetTest::nHttpComplete);
  return sAnswer;
}

TEST(SocketNginx, SmallAnswerThenKeepAlive) {
  CSocketConnect s;
  ASSERT_TRUE(s.bConnecter("127.0.0.1", CPeers::nPort(NNetTest::kPlain))) << s.stGetError().sSystemText;
  EXPECT_TRUE(s.bIsConnected());
  // A connected socket carries a nonzero trace id, which the shutdown below resets to 0.
  EXPECT_NE(s.nGetTraceId(), 0u);
  std::string sAddress;
  s.GetAddressText(sAddress);
  EXPECT_EQ(sAddress, "127.0.0.1");
  for (int i = 0; i < 2; ++i) {  // the second request reuses the connection
    std::uint32_t dw = 0;
    std::string sAnswer = sExchange(s, NNetTest::sGet("/small.txt"), dw);
    EXPECT_EQ(dw, kIoSuccess);
    EXPECT_EQ(sAnswer.rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(NNetTest::sBody(sAnswer), "hello from nginx\n");
  }
  EXPECT_TRUE(s.bGracefullShutdown());
  EXPECT_FALSE(s.bIsConnected());
  EXPECT_EQ(s.nGetTraceId(), 0u);
  EXPECT_EQ(s.hGetSocket(), kNoSocket);
}

TEST(SocketNginx, LargeBodyArrivesWhole) {
  CSocketConnect s;
  // Connecting by name checks that localhost resolves to the nginx listener.
  ASSERT_TRUE(s.bConnecter("localhost", CPeers::nPort(NNetTest::kPlain)));
  std::uint32_t dw = 0;
  std::string sAnswer = sExchange(s, NNetTest::sGet("/large.bin"), dw);
  EXPECT_EQ(dw, kIoSuccess);
  // The 5 MiB body must match the file the peers' setup wrote, byte for byte, however many reads
  // it takes.
  EXPECT_EQ(NNetTest::sBody(sAnswer), NTestSupport::sReadFile(CPeers::sFile("www/large.bin")));
}

TEST(SocketNginx, AnswerPastTheSizeCapFails) {
  CSocketConnect s;
  // A 1 MiB cap against the 5 MiB file: the answer overruns the cap, so the receive fails with
  // EMSGSIZE and the value form returns an empty string.
  s.SetMaxReceiveSize(1u << 20);
  ASSERT_TRUE(s.bConnecter("127.0.0.1", CPeers::nPort(NNetTest::kPlain)));
  std::uint32_t dw = 0;
  std::string sAnswer = sExchange(s, NNetTest::sGet("/large.bin"), dw);
  EXPECT_EQ(dw, kIoFailure | kIoFlagIncomplete);
  EXPECT_EQ(s.stGetError().dwCode, kErrSendRecv);
  EXPECT_EQ(s.stGetError().dwSystemError, 90u);  // EMSGSIZE
  EXPECT_TRUE(sAnswer.empty());
}

TEST(SocketNginx, AnswerFramedByTheClose) {
  CSocketConnect s;
  ASSERT_TRUE(s.bConnecter("127.0.0.1", CPeers::nPort(NNetTest::kPlain)));
  // The third argument adds Connection: close, so nginx closes after it answers.
  ASSERT_EQ(s.dwSendValue(NNetTest::sGet("/small.txt", "localhost", true)), kIoSuccess);
  std::string sAnswer;
  // A check that only accepts at the close: nginx closes after the answer.
  auto fnAtClose = [](const char*, std::size_t, std::size_t&, bool bClosed) { return bClosed ? 1 : 0; };
  // The check accepts only once the peer has closed, so the word carries both the complete and the
  // lost flags and the socket ends up disconnected.
  EXPECT_EQ(s.dwReceiveValue(sAnswer, fnAtClose), kIoFlagComplete | kIoFlagLost);
  EXPECT_EQ(NNetTest::sBody(sAnswer), "hello from nginx\n");
  EXPECT_FALSE(s.bIsConnected());
}

struct SConnectFailure {
  const char* pszHost;
  int nPort;  // 0: a port where nothing listens
  const char* pszWhy;
};

TEST(SocketNginx, ConnectFailuresAreRecorded) {
  const SConnectFailure aCases[] = {
      {"127.0.0.1", 0, "nothing listens"},
      {"no-such-host.invalid", 80, "the name does not resolve"},
  };
  for (const auto& c : aCases) {
    CSocketConnect s;
    // A 3000 ms connect timeout keeps each failing case short.
    s.SetConnectTimeout(3000);
    // A free loopback port has nothing listening on it, so the connect is refused.
    int nPort = c.nPort ? c.nPort : NTestSupport::nFreeLoopbackPort();
    EXPECT_FALSE(s.bConnecter(c.pszHost, static_cast<std::uint32_t>(nPort))) << c.pszWhy;
    EXPECT_EQ(s.stGetError().dwCode, kErrConnect) << c.pszWhy;
    EXPECT_NE(s.stGetError().dwSystemError, 0u) << c.pszWhy;
    EXPECT_FALSE(s.stGetError().sSystemText.empty()) << c.pszWhy;
    EXPECT_FALSE(s.bIsConnected());
    EXPECT_EQ(s.hGetSocket(), kNoSocket);
  }
}

TEST(SocketNginx, ReconnectUsesTheResolvedAddress) {
  CSocketConnect s;
  EXPECT_FALSE(s.bReconnect());  // nothing resolved yet
  ASSERT_TRUE(s.bConnecter("localhost", CPeers::nPort(NNetTest::kPlain)));
  ASSERT_TRUE(s.bGracefullShutdown());
  // bReconnect reuses the address resolved by the earlier bConnecter rather than taking a host
  // name again.
  ASSERT_TRUE(s.bReconnect());
  std::uint32_t dw = 0;
  EXPECT_EQ(NNetTest::sBody(sExchange(s, NNetTest::sGet("/small.txt"), dw)), "hello from nginx\n");
}

}  // namespace
}  // namespace NNetDialogue
