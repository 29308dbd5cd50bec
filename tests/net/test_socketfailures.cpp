// System errors the peers cannot be made to produce, injected at the system
// seam: which ones mean a lost connection, and what the record keeps.
#include <cerrno>

#include "net/socketaccept.h"
#include "net/socketconnect.h"
#include "net/socketlistening.h"
#include "net/socketsystem.h"
#include "tests/net/nettest.h"

namespace NNetDialogue {
namespace {

namespace NSys = NSocketSystem;

// One injected errno and the IO word the socket is expected to return for it.
struct SFailure {
  int nErr;
  std::uint32_t dwWord;
};

// Errors that mean the connection or the network is gone map to kIoLost; EINVAL and ENOMEM map to
// kIoFailure.
constexpr SFailure kFailures[] = {
    {ECONNABORTED, kIoLost}, {ENOTCONN, kIoLost},  {ECONNRESET, kIoLost}, {ENETDOWN, kIoLost},
    {EPIPE, kIoLost},        {EINVAL, kIoFailure}, {ENOMEM, kIoFailure},
};

struct SPair {
  CSocketListening listening;
  CSocketConnect client;
  CSocketAccept server;
  bool bOpen() {
    return listening.bCreateListening(0) && client.bConnecter("127.0.0.1", listening.nGetPort()) &&
           server.bAccept(listening);
  }
};

TEST(SocketFailures, SendErrors) {
  for (const auto& f : kFailures) {
    SPair p;
    ASSERT_TRUE(p.bOpen());
    NSys::FailForTesting(NSys::ESeamCall::kSend, 2, f.nErr);  // the second piece fails
    // 3000 bytes, so that the send takes more than one piece and there is a second piece to fail.
    std::string sData(3000, 'x');
    EXPECT_EQ(p.client.dwSendValue(sData), f.dwWord) << f.nErr;
    EXPECT_EQ(p.client.stGetError().dwCode, kErrSendRecv);
    EXPECT_EQ(p.client.stGetError().dwSystemError, static_cast<std::uint32_t>(f.nErr));
    EXPECT_EQ(p.client.stGetError().sSystemText, NSys::sErrorText(f.nErr));
    // Only kIoFailure leaves the socket connected; a lost connection marks it as disconnected.
    EXPECT_EQ(p.client.bIsConnected(), f.dwWord == kIoFailure) << f.nErr;
  }
}

TEST(SocketFailures, ReceiveErrorsKeepWhatArrived) {
  for (const auto& f : kFailures) {
    SPair p;
    ASSERT_TRUE(p.bOpen());
    ASSERT_EQ(p.server.dwSendValue("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"), kIoSuccess);
    NSys::FailForTesting(NSys::ESeamCall::kRecv, 2, f.nErr);
    std::string sAnswer;
    // The first recv brings the head and "abc", and the second fails. The head announced 10 bytes,
    // so the word is the error's word with kIoFlagIncomplete added, and the three bytes are kept.
    EXPECT_EQ(p.client.dwReceive(sAnswer, NNetTest::nHttpComplete), f.dwWord | kIoFlagIncomplete) << f.nErr;
    EXPECT_EQ(NNetTest::sBody(sAnswer), "abc");
    // The value form drops incomplete data.
    ASSERT_EQ(p.server.dwSendValue("x"), kIoSuccess);
    // Here the very first recv fails. dwReceiveValue then leaves sAnswer empty, even though it
    // still held the earlier answer.
    NSys::FailForTesting(NSys::ESeamCall::kRecv, 1, f.nErr);
    EXPECT_FALSE(bIoOk(p.client.dwReceiveValue(sAnswer, NNetTest::nHttpComplete)));
    EXPECT_TRUE(sAnswer.empty());
  }
}

TEST(SocketFailures, ConnectErrorIsRecordedAndTheSocketClosed) {
  CSocketListening l;
  ASSERT_TRUE(l.bCreateListening(0));
  CSocketConnect c;
  // The injection covers only the first connect, so the second bConnecter below reaches the
  // listener normally.
  NSys::FailForTesting(NSys::ESeamCall::kConnect, 1, ENETUNREACH);
  EXPECT_FALSE(c.bConnecter("127.0.0.1", l.nGetPort()));
  EXPECT_EQ(c.stGetError().dwCode, kErrConnect);
  EXPECT_EQ(c.stGetError().dwSystemError, static_cast<std::uint32_t>(ENETUNREACH));
  // A failed connect closes the socket rather than leaving a half-open handle behind.
  EXPECT_EQ(c.hGetSocket(), kNoSocket);
  EXPECT_TRUE(c.bConnecter("127.0.0.1", l.nGetPort()));  // the next attempt goes through
}

}  // namespace
}  // namespace NNetDialogue
