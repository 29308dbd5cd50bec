// A refused TLS handshake leaves no connection behind: a later connect or
// reconnect shakes hands again (and is refused again) instead of taking the
// half-open socket for a secure one.
#include "net/socketconnect.h"
#include "net/tlschannel.h"
#include "tests/net/nettest.h"

namespace NNetDialogue {
namespace {

using NNetTest::CPeers;

TEST(TlsRefusal, FailedHandshakeClosesTheSocket) {
  for (NNetTest::EPeer e : {NNetTest::kUntrusted, NNetTest::kExpired, NNetTest::kWrongHost}) {
    CSocketConnect s;
    s.SetIoTimeout(5000);
    s.AttachTLS(std::make_unique<CTLSChannel>(s));
    const std::uint32_t nPort = static_cast<std::uint32_t>(CPeers::nPort(e));
    ASSERT_FALSE(s.bConnecter("localhost", nPort)) << e;
    EXPECT_EQ(s.stGetError().dwCode, kErrHandshake);
    EXPECT_FALSE(s.bIsConnected()) << e;
    EXPECT_EQ(s.hGetSocket(), kNoSocket) << e;
    EXPECT_FALSE(s.bReconnect()) << e;
    EXPECT_FALSE(s.bIsConnected()) << e;
    EXPECT_FALSE(s.bConnecter("localhost", nPort)) << e;
    EXPECT_EQ(s.stGetError().dwCode, kErrHandshake) << e;
    EXPECT_EQ(s.dwSendValue(NNetTest::sGet("/small.txt")) & kIoFailure, kIoFailure) << e;
  }
}

// The caller's own check refusing the certificate counts the same.
TEST(TlsRefusal, RefusedByTheCallersCheck) {
  CSocketConnect s;
  s.SetIoTimeout(5000);
  auto p = std::make_unique<CTLSChannel>(s);
  p->SetServerCheck([](const NCrypto::CCertificate&, std::uint32_t) { return false; });
  s.AttachTLS(std::move(p));
  const std::uint32_t nPort = static_cast<std::uint32_t>(CPeers::nPort(NNetTest::kTls));
  ASSERT_FALSE(s.bConnecter("localhost", nPort));
  EXPECT_FALSE(s.bIsConnected());
  EXPECT_FALSE(s.bConnecter("localhost", nPort));
  EXPECT_FALSE(s.bReconnect());
}

}  // namespace
}  // namespace NNetDialogue
