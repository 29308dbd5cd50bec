// Our own listening and accepted sockets, with curl or a thread of the test
// as the other side.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "net/socketaccept.h"
#include "net/socketconnect.h"
#include "net/socketlistening.h"
#include "tests/net/nettest.h"

namespace NNetDialogue {
namespace {

// A listener on a free loopback port with one connection made to it:
// pClient is our connecting side, pServer the accepted side.
struct SPair {
  CSocketListening listening;
  CSocketConnect client;
  CSocketAccept server;
  bool bOpen() {
    return listening.bCreateListening(0) && client.bConnecter("127.0.0.1", listening.nGetPort()) &&
           server.bAccept(listening);
  }
};

TEST(SocketLocal, PortZeroListensOnLoopbackOnly) {
  CSocketListening l;
  // Port 0 lets the system pick a free port, which nGetPort reads back.
  ASSERT_TRUE(l.bCreateListening(0)) << l.stGetError().sSystemText;
  EXPECT_GT(l.nGetPort(), 0u);
  std::string sAddress;
  l.GetAddressText(sAddress);
  EXPECT_EQ(sAddress, "127.0.0.1");
  EXPECT_FALSE(l.bCreateListening(0));
  EXPECT_EQ(l.stGetError().dwCode, kErrCreate);
  EXPECT_EQ(l.stGetError().dwSystemError, 114u);  // EALREADY
  EXPECT_TRUE(l.bGracefullShutdown());
  EXPECT_EQ(l.hGetSocket(), kNoSocket);
}

TEST(SocketLocal, BindFailuresAreRecorded) {
  CSocketListening a, b, c;
  ASSERT_TRUE(a.bCreateListening(0));
  // The port is held by the first listener, so bind fails, and the failing listener ends up with
  // no socket.
  EXPECT_FALSE(b.bCreateListening(a.nGetPort()));  // taken
  EXPECT_EQ(b.stGetError().dwCode, kErrBind);
  EXPECT_EQ(b.hGetSocket(), kNoSocket);
  // An address that does not parse is reported as a bind failure, not as a create failure.
  EXPECT_FALSE(c.bCreateListening(0, "not-an-address"));
  EXPECT_EQ(c.stGetError().dwCode, kErrBind);
}

TEST(SocketLocal, CurlPostsToOurListener) {
  CSocketListening l;
  ASSERT_TRUE(l.bCreateListening(0));
  std::string sUrl = "http://127.0.0.1:" + std::to_string(l.nGetPort()) + "/cb?code=x";
  // curl blocks until it gets the answer, so it runs on its own thread. -m 5 caps curl itself at
  // five seconds.
  auto curl = std::async(std::launch::async, [sUrl] {
    std::string sOut;
    NTestSupport::bRunProgram({"curl", "-s", "-m", "5", "--data-binary", "payload-123", sUrl}, &sOut, 8000);
    return sOut;
  });
  CSocketAccept a;
  a.SetIoTimeout(5000);
  // The test waits up to 5000 ms for a pending connection before accepting, so a curl that never
  // connects fails the test instead of blocking it.
  ASSERT_EQ(l.nWaitReadable(5000), 1);
  ASSERT_TRUE(a.bAccept(l)) << a.stGetError().sSystemText;
  EXPECT_TRUE(a.bIsConnected());
  std::string sPeer;
  a.GetAddressText(sPeer);
  EXPECT_EQ(sPeer, "127.0.0.1");
  std::string sRequest;
  // nHttpComplete ends the receive once Content-Length bytes follow the head, without waiting for
  // curl to close.
  EXPECT_EQ(a.dwReceiveValue(sRequest, NNetTest::nHttpComplete), kIoSuccess);
  EXPECT_EQ(sRequest.rfind("POST /cb?code=x HTTP/1.1\r\n", 0), 0u);
  EXPECT_EQ(NNetTest::sBody(sRequest), "payload-123");
  EXPECT_EQ(a.dwSendValue("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmerci"),
            kIoSuccess);
  EXPECT_TRUE(a.bGracefullShutdown());
  // curl.get() waits for curl to exit, so the body it printed is compared only after our side has
  // answered and closed.
  EXPECT_EQ(curl.get(), "merci");
}

TEST(SocketLocal, IPv6Loopback) {
  CSocketListening l;
  // Hosts without an IPv6 loopback skip this test instead of failing it.
  if (!l.bCreateListening(0, kLoopbackIPv6)) GTEST_SKIP() << "no IPv6 loopback here";
  std::string sAddress;
  l.GetAddressText(sAddress);
  EXPECT_EQ(sAddress, "::1");
  CSocketConnect c;
  ASSERT_TRUE(c.bConnecter("::1", l.nGetPort()));
  CSocketAccept a;
  ASSERT_TRUE(a.bAccept(l));
  a.GetAddressText(sAddress);
  EXPECT_EQ(sAddress, "::1");
}

TEST(SocketLocal, SilentPeerTimesOut) {
  SPair p;
  ASSERT_TRUE(p.bOpen());
  p.client.SetIoTimeout(200);
  std::string sAnswer;
  auto t0 = std::chrono::steady_clock::now();
  // Nothing is ever sent, so the receive ends at the 200 ms timeout with the incomplete flag; 190
  // ms leaves room for clock granularity.
  EXPECT_EQ(p.client.dwReceive(sAnswer, NNetTest::nHttpComplete), kIoTimeout | kIoFlagIncomplete);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(190));
  EXPECT_EQ(p.client.stGetError().dwCode, kErrTimeout);
}

TEST(SocketLocal, PeerSendsAndCloses) {
  SPair p;
  ASSERT_TRUE(p.bOpen());
  ASSERT_EQ(p.server.dwSendValue("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nab"), kIoSuccess);
  // The close comes 50 ms later from another thread, so dwReceive is already waiting when the peer
  // ends.
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p.server.bGracefullShutdown();
  });
  std::string sAnswer;
  // Content-Length says 3 but only 2 bytes come before the close.
  EXPECT_EQ(p.client.dwReceive(sAnswer, NNetTest::nHttpComplete), kIoFlagIncomplete | kIoFlagLost);
  closer.join();
  EXPECT_EQ(NNetTest::sBody(sAnswer), "ab");
  // A close seen during the receive marks the client as disconnected.
  EXPECT_FALSE(p.client.bIsConnected());
}

TEST(SocketLocal, MalformedByTheCheck) {
  SPair p;
  ASSERT_TRUE(p.bOpen());
  ASSERT_EQ(p.server.dwSendValue("garbage"), kIoSuccess);
  std::string sAnswer;
  // A completeness check that returns -1 means malformed data; dwReceiveValue then reports
  // kIoMalformed and hands back nothing.
  auto fnReject = [](const char*, std::size_t, std::size_t&, bool) { return -1; };
  EXPECT_EQ(p.client.dwReceiveValue(sAnswer, fnReject), kIoMalformed);
  EXPECT_TRUE(sAnswer.empty());
}

TEST(SocketLocal, AnnouncedLengthDoesNotAllocate) {
  SPair p;
  ASSERT_TRUE(p.bOpen());
  // The peer announces far more than the cap and sends little.
  ASSERT_EQ(p.server.dwSendValue("HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\nxy"), kIoSuccess);
  std::string sAnswer;
  // The announced length is above the receive cap, so the read fails with EMSGSIZE. A capacity
  // under 1 MiB shows that no buffer was sized to the announced length.
  EXPECT_EQ(p.client.dwReceive(sAnswer, NNetTest::nHttpComplete), kIoFailure | kIoFlagIncomplete);
  EXPECT_EQ(p.client.stGetError().dwSystemError, 90u);  // EMSGSIZE
  EXPECT_LT(sAnswer.capacity(), std::size_t{1} << 20);
}

TEST(SocketLocal, SendToAClosedPeerIsALostConnection) {
  SPair p;
  ASSERT_TRUE(p.bOpen());
  ASSERT_TRUE(p.server.bGracefullShutdown());
  std::string sBig(1u << 20, 'x');
  std::uint32_t dw = kIoSuccess;
  // The first sends may still be buffered; the reset comes within a few.
  for (int i = 0; i < 20 && dw == kIoSuccess; ++i) dw = p.client.dwSendValue(sBig);
  // Sending to a peer that has closed counts as a lost connection, not as a plain failure.
  EXPECT_EQ(dw, kIoLost);
  EXPECT_EQ(p.client.stGetError().dwCode, kErrSendRecv);
  EXPECT_FALSE(p.client.bIsConnected());
}

TEST(SocketLocal, DrainIsBounded) {
  SPair p;
  ASSERT_TRUE(p.bOpen());
  std::atomic<bool> bStop{false};
  // The flood keeps the client's receive side full, so bGracefullShutdown has data to drain. The
  // 100 ms send timeout lets the thread notice when sends stop going through.
  std::thread flood([&] {
    std::string sChunk(16384, 'z');
    p.server.SetIoTimeout(100);
    while (!bStop && p.server.dwSendValue(sChunk) == kIoSuccess) {
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto t0 = std::chrono::steady_clock::now();
  p.client.bGracefullShutdown();
  // The drain during shutdown must end in bounded time even though data keeps coming.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_EQ(p.client.hGetSocket(), kNoSocket);
  // bStop ends the loop if sends are still succeeding; join waits for the thread before the pair
  // is destroyed.
  bStop = true;
  flood.join();
}

}  // namespace
}  // namespace NNetDialogue
