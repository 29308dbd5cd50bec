// Servers that misbehave, played by a peer of our own: every send ends, in
// bounded time and memory, with the transport's message for the case.
#include <chrono>
#include <thread>

#include "hostbridge/hostbridge.h"
#include "net/socketcodes.h"
#include "net/socketsystem.h"
#include "tests/support/scriptedpeer.h"
#include "tests/transport/webtest.h"

namespace NTransportTest {
namespace {

using namespace NHTTP;
using NTestSupport::CScriptedPeer;
using EAfter = CScriptedPeer::EAfter;

constexpr const char* kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

class Faults : public CTransportTest {
 protected:
  Faults() { transport.Socket().SetIoTimeout(3000); }
  bool Send(const CScriptedPeer& peer, const std::string& sTarget = "/") {
    CHTTPRequest request = Request(Url(peer.nPort(), sTarget));
    auto start = std::chrono::steady_clock::now();
    bool b = transport.bSend(request, answer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    return b;
  }
  std::string ReceiveMessage(int nErrno, const std::string& sText) {
    CHostVariant v1 = CHostVariant::FromInt64(nErrno), v2(sText);
    return NHostBridge::sMessage(kMsgReceiveFailed, &v1, &v2);
  }
};

// A connection lost while the answer is awaited is tried once more on a
// fresh one.
TEST_F(Faults, LostConnectionIsRetriedOnce) {
  for (EAfter eLoss : {EAfter::kClose, EAfter::kReset}) {
    CScriptedPeer peer([eLoss](int fd, int nConnection, const std::string&) {
      if (nConnection > 0) return CScriptedPeer::bSend(fd, kOk) ? EAfter::kKeep : EAfter::kClose;
      return eLoss;
    });
    ASSERT_TRUE(Send(peer)) << transport.sGetError();
    EXPECT_EQ(answer.sRawBody(), "ok");
    EXPECT_EQ(peer.nConnections(), 2);
    EXPECT_EQ(peer.aRequests().size(), 2u);
  }
}

TEST_F(Faults, LostTwiceEndsWithTheReceiveMessage) {
  CScriptedPeer closes([](int fd, int, const std::string&) {
    CScriptedPeer::bSend(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    return EAfter::kClose;
  });
  EXPECT_FALSE(Send(closes));
  EXPECT_EQ(transport.dwGetError(), NNetDialogue::kErrSendRecv);
  EXPECT_EQ(transport.sGetError(), ReceiveMessage(0, NHostBridge::sMessageText(kMsgIncompleteAnswer, "47")));
  EXPECT_EQ(closes.nConnections(), 2);

  CScriptedPeer resets([](int, int, const std::string&) { return EAfter::kReset; });
  EXPECT_FALSE(Send(resets));
  EXPECT_EQ(transport.dwGetError(), NNetDialogue::kErrSendRecv);
  EXPECT_EQ(transport.sGetError(), ReceiveMessage(104, "Connection reset by peer"));
  EXPECT_EQ(resets.nConnections(), 2);
}

TEST_F(Faults, FailedSendIsNotRetried) {
  CScriptedPeer peer([](int fd, int, const std::string&) {
    CScriptedPeer::bSend(fd, kOk);
    return EAfter::kKeep;
  });
  NNetDialogue::NSocketSystem::FailForTesting(NNetDialogue::NSocketSystem::ESeamCall::kSend, 1, 32);
  EXPECT_FALSE(Send(peer));
  CHostVariant v1 = CHostVariant::FromInt64(32), v2(std::string("Broken pipe"));
  EXPECT_EQ(transport.sGetError(), NHostBridge::sMessage(kMsgSendFailed, &v1, &v2));
  EXPECT_EQ(peer.aRequests().size(), 0u);
}

TEST_F(Faults, SilentServerTimesOut) {
  transport.Socket().SetIoTimeout(300);
  CScriptedPeer peer([](int, int, const std::string&) { return EAfter::kStall; });
  EXPECT_FALSE(Send(peer));
  EXPECT_EQ(transport.dwGetError(), NNetDialogue::kErrTimeout) << transport.sGetError();
  EXPECT_EQ(peer.nConnections(), 1);  // slow is not lost: no second try
}

TEST_F(Faults, GarbageHugeLengthsAndFloods) {
  const struct {
    const char* pszName;
    std::function<void(int)> fnAnswer;
  } kCases[] = {
      {"garbage", [](int fd) { CScriptedPeer::bSend(fd, "SSH-2.0-OpenSSH\r\n\r\n"); }},
      {"huge length",
       [](int fd) {
         CScriptedPeer::bSend(fd, "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\nx");
       }},
      {"bad length",
       [](int fd) { CScriptedPeer::bSend(fd, "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"); }},
      {"endless head",
       [](int fd) {
         CScriptedPeer::bSend(fd, "HTTP/1.1 200 OK\r\n");
         while (CScriptedPeer::bSend(fd, "X-Flood: " + std::string(1000, 'f') + "\r\n")) {
         }
       }},
      {"endless chunks",
       [](int fd) {
         CScriptedPeer::bSend(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
         while (CScriptedPeer::bSend(fd, "4000\r\n" + std::string(0x4000, 'c') + "\r\n")) {
         }
       }},
  };
  transport.Socket().SetMaxReceiveSize(1u << 20);
  for (const auto& c : kCases) {
    CScriptedPeer peer([&c](int fd, int, const std::string&) {
      c.fnAnswer(fd);
      return EAfter::kClose;
    });
    EXPECT_FALSE(Send(peer)) << c.pszName;
    EXPECT_NE(transport.dwGetError(), 0u) << c.pszName;
    EXPECT_FALSE(transport.sGetError().empty()) << c.pszName;
    if (std::string_view(c.pszName) == "endless head") {
      EXPECT_EQ(transport.dwGetError(), kErrTooLarge);
      EXPECT_EQ(transport.sGetError(), NHostBridge::sMessageText(kMsgHeadTooLarge, "65536"));
    }
  }
}

// A "100 Continue" (asked for or not) is followed by the answer, in the
// same read or a later one.
TEST_F(Faults, InterimAnswerBeforeTheAnswer) {
  for (bool bSplit : {false, true}) {
    CScriptedPeer peer([bSplit](int fd, int, const std::string&) {
      std::string sContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      if (bSplit) {
        CScriptedPeer::bSend(fd, sContinue);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CScriptedPeer::bSend(fd, kOk);
      } else {
        CScriptedPeer::bSend(fd, sContinue + kOk);
      }
      return EAfter::kKeep;
    });
    ASSERT_TRUE(Send(peer)) << transport.sGetError();
    EXPECT_EQ(answer.nStatusCode(), 200) << bSplit;
    EXPECT_EQ(answer.sRawBody(), "ok") << bSplit;
  }
}

TEST_F(Faults, RedirectsForeverStopAtTheLimit) {
  CScriptedPeer peer([](int fd, int, const std::string& sRequest) {
    std::string sTarget = sRequest.substr(4, sRequest.find(' ', 4) - 4);
    CScriptedPeer::bSend(fd, "HTTP/1.1 302 Found\r\nLocation: " + sTarget + "x\r\nContent-Length: 0\r\n\r\n");
    return EAfter::kKeep;
  });
  EXPECT_FALSE(Send(peer, "/r"));
  EXPECT_EQ(transport.dwGetError(), kErrRedirectLoop);
  EXPECT_EQ(peer.aRequests().size(), 21u);
  EXPECT_EQ(transport.sGetError(),
            NHostBridge::sMessageText(kMsgTooManyRedirects, "20", "/rxxxxxxxxxxxxxxxxxxxxx"));
}

TEST_F(Faults, UnauthorizedForever) {
  // The same scheme asked again: the credentials were refused.
  CScriptedPeer same([](int fd, int, const std::string&) {
    CScriptedPeer::bSend(
        fd, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n\r\n");
    return EAfter::kKeep;
  });
  transport.SetUser("u");
  transport.SetPassword("p");
  EXPECT_FALSE(Send(same));
  EXPECT_EQ(transport.dwGetError(), kErrHttpStatus);
  EXPECT_EQ(same.aRequests().size(), 2u);
  // Schemes that take turns: the number of challenges is capped.
  CScriptedPeer alternating([](int fd, int, const std::string& sRequest) {
    bool bBasicSent = sRequest.find("Authorization: Basic") != std::string::npos;
    std::string sChallenge = bBasicSent ? "Digest realm=\"r\", nonce=\"n\"" : "Basic realm=\"r\"";
    CScriptedPeer::bSend(
        fd, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + sChallenge + "\r\nContent-Length: 0\r\n\r\n");
    return EAfter::kKeep;
  });
  EXPECT_FALSE(Send(alternating));
  EXPECT_EQ(transport.dwGetError(), kErrHttpStatus);
  EXPECT_EQ(transport.sGetError(), NHostBridge::sMessageText(kMsgTooManyChallenges, "5"));
  EXPECT_EQ(alternating.aRequests().size(), 6u);
}

TEST_F(Faults, LineBreaksInHeadersAndUserNamesAreRefused) {
  CScriptedPeer peer([](int fd, int, const std::string&) {
    CScriptedPeer::bSend(fd, kOk);
    return EAfter::kKeep;
  });
  CHTTPRequest request = Request(Url(peer.nPort(), "/"));
  request.SetHeaderByName("X-Note", "a\r\nInjected: 1");
  EXPECT_FALSE(transport.bSend(request, answer));
  EXPECT_EQ(transport.dwGetError(), kErrHeaderText);

  transport.SetHeaderFormulas({{"X-Computed", "=\"a\" & CHAR(13) & CHAR(10) & \"Injected: 1\""}});
  CHTTPRequest computed = Request(Url(peer.nPort(), "/"));
  EXPECT_FALSE(transport.bSend(computed, answer));
  EXPECT_EQ(transport.dwGetError(), kErrHeaderText);
  transport.SetHeaderFormulas({});

  transport.SetAuthScheme(NWWW::kAuthBasic);
  transport.SetUser("u\r\nInjected: 1");
  CHTTPRequest plain = Request(Url(peer.nPort(), "/"));
  EXPECT_FALSE(transport.bSend(plain, answer));
  EXPECT_EQ(transport.dwGetError(), NWWW::kErrAuthHeaderText);
  EXPECT_EQ(peer.aRequests().size(), 0u);
}

TEST_F(Faults, FormulaHeadersAndOAuthWithoutItsFlow) {
  CScriptedPeer peer([](int fd, int, const std::string&) {
    CScriptedPeer::bSend(fd, kOk);
    return EAfter::kKeep;
  });
  transport.SetUser("u");
  transport.SetHeaderFormulas({{"X-Who", "=UPPER(USER) & \" \" & METHOD & \" \" & PATH"}});
  CHTTPRequest request = Request(Url(peer.nPort(), "/a/b?c=1"));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  ASSERT_EQ(peer.aRequests().size(), 1u);
  EXPECT_NE(peer.aRequests()[0].find("\r\nX-Who: U GET /a/b\r\n"), std::string::npos) << peer.aRequests()[0];

  transport.SetAuthScheme(NWWW::kAuthOAuth);
  EXPECT_FALSE(transport.bSend(request, answer));
  EXPECT_EQ(transport.dwGetError(), NWWW::kErrAuthUnavailable);
  EXPECT_EQ(peer.aRequests().size(), 1u);
}

TEST_F(Faults, ConnectionRefused) {
  int nPort = 0;
  {
    CScriptedPeer gone([](int, int, const std::string&) { return EAfter::kClose; });
    nPort = gone.nPort();
  }
  CHTTPRequest request = Request(Url(nPort, "/"));
  EXPECT_FALSE(transport.bSend(request, answer));
  EXPECT_EQ(transport.dwGetError(), NNetDialogue::kErrConnect);
  EXPECT_EQ(transport.sGetError(), "Connection refused");
}

}  // namespace
}  // namespace NTransportTest

namespace NTransportTest {
namespace {

class Targets : public CTransportTest {};

// Locations relative to the current URL, and bytes a request line cannot carry.
TEST_F(Targets, RedirectLocationsAreResolvedAndEncoded) {
  CScriptedPeer peer([](int fd, int, const std::string& sRequest) {
    std::string sTarget = sRequest.substr(4, sRequest.find(' ', 4) - 4);
    std::string sLocation;
    if (sTarget == "/dir/start") sLocation = "next page#frag";
    if (sTarget == "/dir/next%20page") sLocation = "?q=1";
    if (sTarget == "/dir/next%20page?q=1") sLocation = "/abs/\xC3\xA9t\xC3\xA9";
    std::string sAnswer =
        sLocation.empty() ? kOk
                          : "HTTP/1.1 302 Found\r\nLocation: " + sLocation + "\r\nContent-Length: 0\r\n\r\n";
    CScriptedPeer::bSend(fd, sAnswer);
    return EAfter::kKeep;
  });
  NHTTP::CHTTPRequest request = Request(Url(peer.nPort(), "/dir/start"));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  auto aRequests = peer.aRequests();
  ASSERT_EQ(aRequests.size(), 4u);
  EXPECT_EQ(aRequests[1].substr(0, aRequests[1].find("\r\n")), "GET /dir/next%20page HTTP/1.1");
  EXPECT_EQ(aRequests[2].substr(0, aRequests[2].find("\r\n")), "GET /dir/next%20page?q=1 HTTP/1.1");
  EXPECT_EQ(aRequests[3].substr(0, aRequests[3].find("\r\n")), "GET /abs/%C3%A9t%C3%A9 HTTP/1.1");
}

// A stale nonce means the password was right: the fresh nonce is answered once.
TEST_F(Targets, StaleDigestNonceIsAnsweredOnce) {
  CScriptedPeer peer([](int fd, int, const std::string& sRequest) {
    std::string sAnswer = kOk;
    if (sRequest.find("Authorization:") == std::string::npos)
      sAnswer =
          "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n1\", qop=\"auth\"\r\n"
          "Content-Length: 0\r\n\r\n";
    else if (sRequest.find("nonce=\"n1\"") != std::string::npos)
      sAnswer =
          "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n2\", qop=\"auth\", "
          "stale=TRUE\r\nContent-Length: 0\r\n\r\n";
    CScriptedPeer::bSend(fd, sAnswer);
    return EAfter::kKeep;
  });
  transport.SetAuthScheme(NWWW::kAuthDigest);
  transport.SetUser("u");
  transport.SetPassword("p");
  NHTTP::CHTTPRequest request = Request(Url(peer.nPort(), "/"));
  ASSERT_TRUE(transport.bSend(request, answer)) << transport.sGetError();
  EXPECT_EQ(peer.aRequests().size(), 3u);
}

TEST_F(Targets, ConfigureReadsTheSettings) {
  NTestSupport::CScopedHost scoped;
  scoped.SetSetting("WEBSERVICE_TIMEOUT", "2");
  NHTTP::CHTTPTransport t(scoped.pHostObject());
  t.Configure("WEBSERVICE_TIMEOUT", "CLIENTWEBSERVICE_LOG", "LOG_WS", "txt");
  EXPECT_EQ(t.Socket().nGetIoTimeout(), 120000u);
  EXPECT_FALSE(t.Socket().bTracing());
}

}  // namespace
}  // namespace NTransportTest
