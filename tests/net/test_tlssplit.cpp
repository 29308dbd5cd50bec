// TLS records that arrive in pieces: a relay between our client and nginx
// passes the server's bytes on a few at a time.
#include <chrono>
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
// until either side ends.
void Pump(CSocketBase& from, CSocketBase& to, std::size_t nPiece) {
  char buf[16384];
  for (;;) {
    std::size_t nGot = 0;
    if (!bIoOk(from._dwRecvPartial(buf, sizeof buf, nGot)) || nGot == 0) break;
    for (std::size_t n = 0; n < nGot;) {
      std::size_t nSent = 0;
      if (!bIoOk(to._dwSendPartial(buf + n, std::min(nPiece, nGot - n), nSent))) return;
      n += nSent;
      if (nPiece < sizeof buf) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  to._bShutDown(false);
}

TEST(TlsSplit, RecordsSplitAcrossReadsDecrypt) {
  CSocketListening l;
  ASSERT_TRUE(l.bCreateListening(0));
  CSocketConnect client;
  client.SetIoTimeout(10000);
  client.AttachTLS(std::make_unique<CTLSChannel>(client));
  std::thread relay([&] {
    CSocketAccept in;
    CSocketConnect out;
    in.SetIoTimeout(10000);
    out.SetIoTimeout(10000);
    if (!in.bAccept(l) || !out.bConnecter("127.0.0.1", CPeers::nPort(NNetTest::kTls))) return;
    std::thread up([&] { Pump(in, out, 16384); });
    Pump(out, in, 7);
    up.join();
  });
  ASSERT_TRUE(client.bConnecter("localhost", l.nGetPort())) << client.pGetTLS()->sLastError();
  ASSERT_EQ(client.dwSendValue(NNetTest::sGet("/small.txt", "localhost", true)), kIoSuccess);
  std::string sAnswer;
  EXPECT_EQ(client.dwReceiveValue(sAnswer, NNetTest::nHttpComplete), kIoSuccess);
  EXPECT_EQ(NNetTest::sBody(sAnswer), "hello from nginx\n");
  client.bGracefullShutdown();
  relay.join();
}

}  // namespace
}  // namespace NNetDialogue
