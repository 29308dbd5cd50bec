// TLS records that arrive in pieces: a relay between our client and nginx
// passes the server's bytes on a few at a time.
#include <chrono>
#include <cstdint>
#include <thread>

#include "net/socketaccept.h"
#include "net/socketconnect.h"
#include "net/socketlistening.h"
#include "net/tlschannel.h"
#include "tests/net/nettest.h"

namespace NNetDialogue {
namespace {

using NNetTest::CPeers;

// Copies from one socket to the other in pieces of at most nPiece bytes
// until either side ends or nLimit bytes have passed.
void Pump(CSocketBase& from, CSocketBase& to, std::size_t nPiece, std::size_t nLimit = SIZE_MAX) {
  char buf[16384];
  for (std::size_t nTotal = 0; nTotal < nLimit;) {
    std::size_t nGot = 0;
    if (!bIoOk(from._dwRecvPartial(buf, std::min(sizeof buf, nLimit - nTotal), nGot)) || nGot == 0) break;
    nTotal += nGot;
    for (std::size_t n = 0; n < nGot;) {
      std::size_t nSent = 0;
      if (!bIoOk(to._dwSendPartial(buf + n, std::min(nPiece, nGot - n), nSent))) return;
      n += nSent;
      if (nPiece < sizeof buf) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  to._bShutDown(false);
}

// Our client talks to nginx through a relay in a thread of the test.
class CRelay {
 public:
  CRelay(std::size_t nPiece, std::size_t nLimit) {
    m_listening.bCreateListening(0);
    m_thread = std::thread([this, nPiece, nLimit] {
      CSocketAccept in;
      CSocketConnect out;
      in.SetIoTimeout(10000);
      out.SetIoTimeout(10000);
      if (!in.bAccept(m_listening) || !out.bConnecter("127.0.0.1", CPeers::nPort(NNetTest::kTls))) return;
      std::thread up([&] { Pump(in, out, 16384); });
      Pump(out, in, nPiece, nLimit);
      in._bShutDown(true);
      out._bShutDown(true);
      up.join();
    });
  }
  ~CRelay() { m_thread.join(); }
  std::uint32_t nPort() const { return m_listening.nGetPort(); }

 private:
  CSocketListening m_listening;
  std::thread m_thread;
};

TEST(TlsSplit, CutStreamIsNotAnEndOfData) {
  CRelay relay(16384, 1u << 20);
  CSocketConnect client;
  client.SetIoTimeout(10000);
  client.AttachTLS(std::make_unique<CTLSChannel>(client));
  ASSERT_TRUE(client.bConnecter("localhost", relay.nPort())) << client.pGetTLS()->sLastError();
  ASSERT_EQ(client.dwSendValue(NNetTest::sGet("/large.bin")), kIoSuccess);
  std::string sAnswer;
  EXPECT_EQ(client.dwReceive(sAnswer, NNetTest::nHttpComplete), kIoLost | kIoFlagIncomplete);
  EXPECT_EQ(client.stGetError().dwCode, kErrSendRecv);
  EXPECT_FALSE(client.stGetError().sSystemText.empty());
  EXPECT_GT(sAnswer.size(), 0u);
  EXPECT_LT(sAnswer.size(), std::size_t{1} << 20);
  client.bGracefullShutdown();
}

TEST(TlsSplit, RecordsSplitAcrossReadsDecrypt) {
  CRelay relay(7, SIZE_MAX);  // a few bytes at a time from the server
  CSocketConnect client;
  client.SetIoTimeout(10000);
  client.AttachTLS(std::make_unique<CTLSChannel>(client));
  ASSERT_TRUE(client.bConnecter("localhost", relay.nPort())) << client.pGetTLS()->sLastError();
  ASSERT_EQ(client.dwSendValue(NNetTest::sGet("/small.txt", "localhost", true)), kIoSuccess);
  std::string sAnswer;
  EXPECT_EQ(client.dwReceiveValue(sAnswer, NNetTest::nHttpComplete), kIoSuccess);
  EXPECT_EQ(NNetTest::sBody(sAnswer), "hello from nginx\n");
  client.bGracefullShutdown();
}

}  // namespace
}  // namespace NNetDialogue
