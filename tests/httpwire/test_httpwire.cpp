// Requests written by CHTTPRequest, sent through our socket (and TLS
// channel), received with the answer's completeness check and parsed by
// CHTTPAnswer, against nginx on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "http/httpanswer.h"
#include "http/httprequest.h"
#include "net/socketaccept.h"
#include "net/socketconnect.h"
#include "net/socketlistening.h"
#include "net/tlschannel.h"
#include "tests/httpwire/wirepeers.h"
#include "tests/support/tlspeers.h"

namespace {

using namespace NHTTP;
using NHttpWireTest::CWirePeer;
using NNetDialogue::CSocketConnect;

std::string sBytesOf(const CHostVariant& v) { return std::string(v.abBytes().begin(), v.abBytes().end()); }

class HttpWire : public ::testing::TestWithParam<bool> {
 protected:
  bool bTls() const { return GetParam(); }
  int nPort() const { return CWirePeer::nPort(bTls() ? NHttpWireTest::kTls : NHttpWireTest::kPlain); }

  // A connection with every wait bounded, so that a framing fault fails
  // the test instead of hanging it.
  void Connect(CSocketConnect& s) const {
    s.SetConnectTimeout(5000);
    s.SetIoTimeout(10000);
    if (bTls()) s.AttachTLS(std::make_unique<NNetDialogue::CTLSChannel>(s));
    ASSERT_TRUE(s.bConnecter("127.0.0.1", static_cast<std::uint32_t>(nPort())))
        << s.stGetError().sSystemText << " " << s.stGetError().sText;
  }

  CHTTPRequest Request(std::uint32_t nMethod, const std::string& sPath) const {
    CHTTPRequest request(kMimeOctetStream, nMethod, sPath);
    request.SetServer("127.0.0.1", static_cast<std::uint32_t>(nPort()), bTls());
    return request;
  }

  // One exchange: the receive loop's result word; the answer is parsed when
  // the receive succeeded.
  std::uint32_t dwExchange(CSocketConnect& s, CHTTPRequest& request, CHTTPAnswer& answer,
                           const CHostVariant& vBody = CHostVariant()) const {
    std::string sRequest, sAnswer;
    EXPECT_EQ(request.nWrite(vBody, sRequest), 0u) << request.sError();
    EXPECT_EQ(s.dwSendValue(sRequest), NNetDialogue::kIoSuccess);
    answer.SetRequestMethod(request.nMethod());
    answer.Completeness().Restart();
    std::uint32_t dw =
        s.dwReceiveValue(sAnswer, [&](const char* p, std::size_t n, std::size_t& nTotal, bool bClosed) {
          return answer.nIsComplete(p, n, nTotal, bClosed);
        });
    if (NNetDialogue::bIoOk(dw)) {
      // The check stopped exactly at the end of the message.
      EXPECT_EQ(answer.Completeness().nMessageEnd(), sAnswer.size());
      EXPECT_EQ(answer.nParse(std::move(sAnswer)), 0u) << answer.sError();
    }
    return dw;
  }
};

INSTANTIATE_TEST_SUITE_P(, HttpWire, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Tls" : "Plain";
                         });

// Each way an answer can be framed, on a fresh connection; where the
// connection stays open, a second request on it shows the check took exactly
// the answer's bytes.
TEST_P(HttpWire, AnswersByEachFraming) {
  const struct {
    const char* pszPath;
    const char* pszVersion;
    const char* pszFraming;  // Content-Length, chunked, or "" (until the close)
    bool bLarge;
  } kCases[] = {
      {"/small.txt", "HTTP/1.1", "length", false},
      {"/large.bin", "HTTP/1.1", "length", true},
      {"/chunked/small.txt", "HTTP/1.1", "chunked", false},
      {"/chunked/large.bin", "HTTP/1.1", "chunked", true},
      {"/close/small.txt", "HTTP/1.1", "", false},
      {"/close/large.bin", "HTTP/1.1", "", true},
      {"/chunked/large.bin", "HTTP/1.0", "", true},  // no chunks for HTTP/1.0: nginx closes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.pszVersion) + " " + c.pszPath);
    const std::string& sExpected = c.bLarge ? CWirePeer::sLarge() : CWirePeer::sSmall();
    CSocketConnect s;
    ASSERT_NO_FATAL_FAILURE(Connect(s));
    CHTTPRequest request = Request(kMethodGet, c.pszPath);
    request.SetVersion(c.pszVersion);
    CHTTPAnswer answer;
    std::uint32_t dw = dwExchange(s, request, answer);
    const std::string sFraming = c.pszFraming;
    EXPECT_EQ(answer.pGetHeader(kHdrContentLength) != nullptr, sFraming == "length");
    EXPECT_EQ(answer.pGetHeader(kHdrTransferEncoding) != nullptr, sFraming == "chunked");
    EXPECT_EQ(answer.nStatusCode(), 200);
    EXPECT_TRUE(answer.sRawBody() == sExpected) << answer.sRawBody().size() << " bytes";
    EXPECT_TRUE(sBytesOf(answer.vContent()) == sExpected);
    if (sFraming.empty()) {
      EXPECT_EQ(dw, NNetDialogue::kIoFlagComplete | NNetDialogue::kIoFlagLost);
      EXPECT_FALSE(s.bIsConnected());
      continue;
    }
    EXPECT_EQ(dw, NNetDialogue::kIoSuccess);
    CHTTPRequest again = Request(kMethodGet, "/small.txt");
    CHTTPAnswer second;
    EXPECT_EQ(dwExchange(s, again, second), NNetDialogue::kIoSuccess);
    EXPECT_EQ(second.sRawBody(), CWirePeer::sSmall());
  }
}

// One connection through answers without a body (HEAD, even where the head
// announces a length or chunks), an error page, and bodies of each framing.
TEST_P(HttpWire, KeepAliveCarriesASequence) {
  const struct {
    std::uint32_t nMethod;
    const char* pszPath;
    int nStatus;
    const char* pszBody;  // null: the large file
  } kSequence[] = {
      {kMethodGet, "/small.txt", 200, "hello from nginx\n"},
      {kMethodHead, "/large.bin", 200, ""},
      {kMethodHead, "/chunked/large.bin", 200, ""},
      {kMethodGet, "/missing.txt", 404, nullptr},
      {kMethodGet, "/chunked/large.bin", 200, nullptr},
      {kMethodHead, "/missing.txt", 404, ""},
      {kMethodGet, "/large.bin", 200, nullptr},
      {kMethodGet, "/chunked/small.txt", 200, "hello from nginx\n"},
  };
  CSocketConnect s;
  ASSERT_NO_FATAL_FAILURE(Connect(s));
  const std::uint64_t nConnection = s.nGetTraceId();
  int nStep = 0;
  for (const auto& c : kSequence) {
    SCOPED_TRACE("step " + std::to_string(nStep++) + ": " + c.pszPath);
    CHTTPRequest request = Request(c.nMethod, c.pszPath);
    CHTTPAnswer answer;
    ASSERT_EQ(dwExchange(s, request, answer), NNetDialogue::kIoSuccess);
    EXPECT_EQ(answer.nStatusCode(), c.nStatus);
    if (c.nStatus == 404 && c.nMethod == kMethodGet) {
      EXPECT_EQ(answer.nStatusClass(), 4);
      EXPECT_NE(answer.sRawBody().find("<title>404 Not Found</title>"), std::string::npos)
          << answer.sRawBody();
    } else if (c.pszBody) {
      EXPECT_EQ(answer.sRawBody(), c.pszBody);
    } else {
      EXPECT_TRUE(answer.sRawBody() == CWirePeer::sLarge()) << answer.sRawBody().size() << " bytes";
    }
    if (c.nMethod == kMethodHead && std::string(c.pszPath) == "/large.bin") {
      const CHTTPHeader* p = answer.pGetHeader(kHdrContentLength);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->sValueText(), std::to_string(CWirePeer::sLarge().size()));
    }
  }
  EXPECT_TRUE(s.bIsConnected());
  EXPECT_EQ(s.nGetTraceId(), nConnection);
  EXPECT_TRUE(s.bGracefullShutdown());
}

// nginx discards a POST body it does not use by its Content-Length: the
// next request on the connection only works if the length we wrote was right.
TEST_P(HttpWire, PostBodyIsFramedByItsLength) {
  CSocketConnect s;
  ASSERT_NO_FATAL_FAILURE(Connect(s));
  for (const std::string& sBody : {std::string("a=1&b=caf\xC3\xA9"), CWirePeer::sLarge().substr(0, 300000)}) {
    CHTTPRequest post = Request(kMethodPost, "/post");
    CHostVariant vBody;
    vBody.SetBytes(sBody.data(), sBody.size());
    CHTTPAnswer answer;
    ASSERT_EQ(dwExchange(s, post, answer, vBody), NNetDialogue::kIoSuccess);
    EXPECT_EQ(answer.nStatusCode(), 200);
    EXPECT_EQ(answer.sRawBody(), "posted\n");
    CHTTPRequest get = Request(kMethodGet, "/small.txt");
    CHTTPAnswer next;
    ASSERT_EQ(dwExchange(s, get, next), NNetDialogue::kIoSuccess);
    EXPECT_EQ(next.sRawBody(), CWirePeer::sSmall());
  }
}

// A body we write arrives byte for byte: nginx stores a PUT and serves it back.
TEST_P(HttpWire, PutBodyComesBackWhole) {
  const std::string sPath = std::string("/dav/put-") + (bTls() ? "tls" : "plain") + ".bin";
  CSocketConnect s;
  ASSERT_NO_FATAL_FAILURE(Connect(s));
  CHTTPRequest put = Request(kMethodPut, sPath);
  CHostVariant vBody;
  vBody.SetBytes(CWirePeer::sLarge().data(), CWirePeer::sLarge().size());
  CHTTPAnswer stored;
  ASSERT_EQ(dwExchange(s, put, stored, vBody), NNetDialogue::kIoSuccess);
  EXPECT_EQ(stored.nStatusCode(), 201) << stored.sStatusLine();
  CHTTPRequest get = Request(kMethodGet, sPath);
  CHTTPAnswer answer;
  ASSERT_EQ(dwExchange(s, get, answer), NNetDialogue::kIoSuccess);
  EXPECT_EQ(answer.nStatusCode(), 200);
  EXPECT_TRUE(answer.sRawBody() == CWirePeer::sLarge()) << answer.sRawBody().size() << " bytes";
}

// dwReceiveFrom reads a large byte body straight into the content and
// every other body through the message text; one answer object and one
// buffer serve the whole keep-alive sequence, so nothing of an earlier
// answer may leak into a later one.
TEST_P(HttpWire, ReceiveFromReadsLargeBytesStraightIntoTheContent) {
  const struct {
    const char* pszPath;
    bool bLarge;
    bool bDirect;  // the message text keeps the head only
  } kSequence[] = {
      {"/large.bin", true, true}, {"/small.txt", false, false}, {"/chunked/large.bin", true, false},
      {"/large.bin", true, true}, {"/large.bin", true, true},   {"/chunked/small.txt", false, false},
  };
  CSocketConnect s;
  ASSERT_NO_FATAL_FAILURE(Connect(s));
  CHTTPAnswer answer;
  std::string sBuffer;
  int nStep = 0;
  for (const auto& c : kSequence) {
    SCOPED_TRACE("step " + std::to_string(nStep++) + ": " + c.pszPath);
    CHTTPRequest request = Request(kMethodGet, c.pszPath);
    std::string sRequest;
    ASSERT_EQ(request.nWrite(CHostVariant(), sRequest), 0u);
    ASSERT_EQ(s.dwSendValue(sRequest), NNetDialogue::kIoSuccess);
    answer.SetRequestMethod(request.nMethod());
    ASSERT_EQ(answer.dwReceiveFrom(s, sBuffer), NNetDialogue::kIoSuccess);
    EXPECT_EQ(answer.dwError(), 0u) << answer.sError();
    EXPECT_TRUE(sBuffer.empty());
    EXPECT_EQ(answer.nStatusCode(), 200);
    const std::string& sExpected = c.bLarge ? CWirePeer::sLarge() : CWirePeer::sSmall();
    EXPECT_TRUE(answer.sRawBody() == sExpected) << answer.sRawBody().size() << " bytes";
    if (c.bLarge) {
      EXPECT_TRUE(sBytesOf(answer.vContent()) == sExpected);
    }
    const std::string& sText = answer.sMessageText();
    EXPECT_EQ(sText.find("\r\n\r\n") + 4 == sText.size(), c.bDirect) << sText.size();
    EXPECT_EQ(sText.size() > sExpected.size(), !c.bDirect) << sText.size();
  }
  EXPECT_TRUE(s.bIsConnected());
}

// A peer of our own that announces a long byte body and closes early, or
// keeps silent: the body never counts as received.
TEST(HttpReceiveFrom, BodyCutShortIsAnError) {
  const std::string sHead =
      "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000000\r\n\r\n";
  for (bool bClose : {true, false}) {
    SCOPED_TRACE(bClose ? "closed" : "silent");
    NNetDialogue::CSocketListening listening;
    ASSERT_TRUE(listening.bCreateListening(0));
    CSocketConnect client;
    client.SetIoTimeout(300);
    NNetDialogue::CSocketAccept server;
    ASSERT_TRUE(client.bConnecter("127.0.0.1", listening.nGetPort()) && server.bAccept(listening));
    std::thread peer([&] {
      server.dwSendValue(sHead + std::string(300000, 'x'));
      if (bClose) server.bGracefullShutdown();
    });
    CHTTPAnswer answer;
    answer.Body().vContent().SetBytes("stale", 5);
    std::string sBuffer;
    std::uint32_t dw = answer.dwReceiveFrom(client, sBuffer);
    peer.join();
    if (bClose) {
      EXPECT_EQ(dw, NNetDialogue::kIoFlagIncomplete | NNetDialogue::kIoFlagLost);
      EXPECT_EQ(answer.dwError(), kErrMalformed);
      EXPECT_FALSE(client.bIsConnected());
    } else {
      EXPECT_EQ(dw, NNetDialogue::kIoTimeout | NNetDialogue::kIoFlagIncomplete);
    }
    EXPECT_TRUE(answer.vContent().bIsEmpty());
    EXPECT_EQ(answer.nStatusCode(), 0);
  }
}

// The socket's cap on what it receives holds on the direct path too.
TEST_P(HttpWire, ReceiveFromKeepsTheSocketsCap) {
  CSocketConnect s;
  ASSERT_NO_FATAL_FAILURE(Connect(s));
  s.SetMaxReceiveSize(CWirePeer::sLarge().size() / 2);
  CHTTPRequest request = Request(kMethodGet, "/large.bin");
  std::string sRequest, sBuffer;
  ASSERT_EQ(request.nWrite(CHostVariant(), sRequest), 0u);
  ASSERT_EQ(s.dwSendValue(sRequest), NNetDialogue::kIoSuccess);
  CHTTPAnswer answer;
  EXPECT_FALSE(NNetDialogue::bIoOk(answer.dwReceiveFrom(s, sBuffer)));
  EXPECT_TRUE(answer.vContent().bIsEmpty());
}

// A traced socket keeps the receive loop: its trace shows the whole answer.
TEST_P(HttpWire, ReceiveFromOnATracedSocketKeepsTheWholeMessage) {
  NTestSupport::CTempFolder dir;
  NNetDialogue::STraceSettings trace;
  trace.sBaseName = dir / "trace";
  trace.sExtension = "txt";
  CSocketConnect s;
  s.StartTrace(trace);
  ASSERT_NO_FATAL_FAILURE(Connect(s));
  CHTTPRequest request = Request(kMethodGet, "/large.bin");
  std::string sRequest, sBuffer;
  ASSERT_EQ(request.nWrite(CHostVariant(), sRequest), 0u);
  ASSERT_EQ(s.dwSendValue(sRequest), NNetDialogue::kIoSuccess);
  CHTTPAnswer answer;
  ASSERT_EQ(answer.dwReceiveFrom(s, sBuffer), NNetDialogue::kIoSuccess);
  s.StopTrace();
  EXPECT_TRUE(sBytesOf(answer.vContent()) == CWirePeer::sLarge());
  EXPECT_GT(answer.sMessageText().size(), CWirePeer::sLarge().size());
}

}  // namespace
