// Digest against lighttpd, which checks MD5-sess and the RFC 2069 form
// (no qop). lighttpd offers "algorithm=MD5, qop=auth" only: a relay of ours
// rewrites its challenge on the way, and lighttpd then verifies the answer
// computed for the rewritten challenge.
#include "tests/support/webpeers.h"
#include "tests/transport/webtest.h"

namespace NTransportTest {
namespace {

using namespace NHTTP;

std::string Replaced(std::string s, const std::string& sFrom, const std::string& sTo) {
  std::size_t n = s.find(sFrom);
  if (n != std::string::npos) s.replace(n, sFrom.size(), sTo);
  return s;
}

class Lighttpd : public CTransportTest {
 protected:
  bool Send(int nPort, const std::string& sTarget) {
    transport.SetAuthScheme(NWWW::kAuthDigest);
    transport.SetUser(kUser);
    transport.SetPassword(kPassword);
    CHTTPRequest request = Request(Url(nPort, sTarget));
    return transport.bSend(request, answer);
  }
};

TEST_F(Lighttpd, DigestMd5WithQuery) {
  ASSERT_TRUE(Send(CWebPeers::nLighttpd(), "/digest/hello.txt?x=1&y=%20")) << transport.sGetError();
  EXPECT_EQ(answer.sRawBody(), "hello from lighttpd\n");
}

TEST_F(Lighttpd, DigestSessionAlgorithm) {
  NTestSupport::CRewritingRelay relay(CWebPeers::nLighttpd(), [](std::string s) {
    return Replaced(std::move(s), "algorithm=MD5,", "algorithm=MD5-sess,");
  });
  ASSERT_TRUE(Send(relay.nPort(), "/digest/hello.txt")) << transport.sGetError();
  EXPECT_EQ(answer.sRawBody(), "hello from lighttpd\n");
}

TEST_F(Lighttpd, DigestWithoutQualityOfProtection) {
  NTestSupport::CRewritingRelay relay(
      CWebPeers::nLighttpd(), [](std::string s) { return Replaced(std::move(s), ", qop=\"auth\"", ""); });
  ASSERT_TRUE(Send(relay.nPort(), "/digest/hello.txt?page=3")) << transport.sGetError();
  EXPECT_EQ(answer.sRawBody(), "hello from lighttpd\n");
}

TEST_F(Lighttpd, WrongPassword) {
  transport.SetPassword("nope");
  transport.SetAuthScheme(NWWW::kAuthDigest);
  transport.SetUser(kUser);
  CHTTPRequest request = Request(Url(CWebPeers::nLighttpd(), "/digest/hello.txt"));
  EXPECT_FALSE(transport.bSend(request, answer));
  EXPECT_EQ(transport.dwGetError(), kErrHttpStatus);
  EXPECT_EQ(answer.nStatusCode(), 401);
}

}  // namespace
}  // namespace NTransportTest
