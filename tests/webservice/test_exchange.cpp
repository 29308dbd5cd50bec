// Every exchange slot of the REST client against lighttpd on 127.0.0.1: the
// echo CGI tells what the server received, other modes give the answers
// that the answer slots read.
#include <gtest/gtest.h>

#include <filesystem>

#include "http/httptables.h"
#include "tests/support/scopedhost.h"
#include "tests/support/tlspeers.h"
#include "tests/webservice/echopeer.h"
#include "webservice/clientwsrest.h"

using namespace NWebService;
using NWebServiceTest::SEchoed;

namespace {

class RestExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pPeer = NWebServiceTest::pEchoPeer();
    ASSERT_NE(m_pPeer, nullptr);
    m_pClient = NewClient();
  }
  void TearDown() override {
    if (m_pClient) m_pClient->nRelease();
  }
  CClientWSRest* NewClient(bool bTls = false) {
    auto* p = new CClientWSRest(m_host.pHostObject());
    p->nAddRef();
    std::string sAddress = "127.0.0.1:" + std::to_string(bTls ? m_pPeer->nTlsPort : m_pPeer->nPlainPort);
    p->bSetServer(sAddress.c_str(), 0, bTls);
    return p;
  }
  // The request as the server saw it, from the last answer.
  SEchoed Echoed(IClientWebService* p = nullptr) {
    const CHostVariant* pBody = (p ? p : m_pClient)->pGetAnswerBody();
    SEchoed e;
    EXPECT_TRUE(
        NWebServiceTest::bParseEcho(std::string(pBody->abBytes().begin(), pBody->abBytes().end()), e));
    return e;
  }
  bool bRun(const char* pszPath, const char* pszSub, const TWSParameters& a = {}) {
    bool b = m_pClient->bExecute(pszPath, pszSub, a);
    if (!b) ADD_FAILURE() << std::hex << m_pClient->dwGetLastError() << " " << m_pClient->pszGetLastError();
    return b;
  }

  NTestSupport::CScopedHost m_host;
  const NWebServiceTest::SEchoPeer* m_pPeer = nullptr;
  CClientWSRest* m_pClient = nullptr;
};

TWSParameters Params() {
  return {{"a", CHostVariant("1"), kWSEncodeBoth, {}}, {"b", CHostVariant("x y"), kWSEncodeBoth, {}}};
}

}  // namespace

TEST_F(RestExchange, GetBuildsPathQueryAndHeaders) {
  CHostVariant vHeaders("X-Custom: v1\r\nSet-Cookie: sid=42; Path=/\r\n");
  m_pClient->SetHeaderText(&vHeaders);
  ASSERT_TRUE(bRun("api/", "items", Params()));
  SEchoed e = Echoed();
  EXPECT_EQ(e.sMethod, "GET");
  EXPECT_EQ(e.sTarget, "/api/items?a=1&b=x%20y");
  EXPECT_TRUE(e.bHasHeader("Connection: keep-alive")) << e.sHeaders;
  EXPECT_TRUE(e.bHasHeader("User-Agent: QUIRN/11.0.0")) << e.sHeaders;
  EXPECT_TRUE(e.bHasHeader("X-Custom: v1")) << e.sHeaders;
  EXPECT_TRUE(e.bHasHeader("Cookie: sid=42")) << e.sHeaders;
  EXPECT_EQ(e.sBody, "");
  EXPECT_EQ(m_pClient->nGetHttpStatus(), 200);
  EXPECT_EQ(m_pClient->nGetStatusId(), NHTTP::kStatusOk);

  ASSERT_TRUE(bRun("api", "/items"));
  EXPECT_EQ(Echoed().sTarget, "/api//items");
  ASSERT_TRUE(bRun("", "\\only"));
  EXPECT_EQ(Echoed().sTarget, "/only");
}

TEST_F(RestExchange, UnsafePathBytesAreEncodedAndHeaderTextCannotInject) {
  ASSERT_TRUE(bRun("a b", "c#d\xE9"));
  EXPECT_EQ(Echoed().sTarget, "/a%20b/c%23d%E9");
  CHostVariant vHeaders("X-A: 1\nX-Injected: 2");
  m_pClient->SetHeaderText(&vHeaders);
  EXPECT_FALSE(m_pClient->bExecute("x", "", TWSParameters{}));
  EXPECT_NE(m_pClient->dwGetLastError(), 0u);
}

TEST_F(RestExchange, MethodsWithoutBodySendTheQuery) {
  struct {
    int nMethod;
    const char* pszText;
  } cases[] = {{16, "HEAD"}, {1024, "OPTIONS"}, {32, "DELETE"}};
  for (const auto& c : cases) {
    m_pClient->SetMethod(c.nMethod);
    ASSERT_TRUE(bRun("m", "", Params())) << c.pszText;
    if (c.nMethod == 16) {  // no body comes back to a HEAD
      EXPECT_EQ(m_pClient->nGetHttpStatus(), 200);
      EXPECT_TRUE(m_pClient->pGetAnswerBody()->abBytes().empty());
      continue;
    }
    SEchoed e = Echoed();
    EXPECT_EQ(e.sMethod, c.pszText);
    // DELETE carries a body: without one its parameters are form-encoded.
    if (c.nMethod == 32)
      EXPECT_EQ(e.sBody, "a=1&b=x%20y");
    else
      EXPECT_EQ(e.sTarget, "/m?a=1&b=x%20y");
  }
}

TEST_F(RestExchange, PostWithoutBodySendsAForm) {
  m_pClient->SetMethod(4);
  ASSERT_TRUE(bRun("form", "", Params()));
  SEchoed e = Echoed();
  EXPECT_EQ(e.sMethod, "POST");
  EXPECT_EQ(e.sTarget, "/form");
  EXPECT_TRUE(e.bHasHeader("Content-Type: application/x-www-form-urlencoded; charset=utf-8"))
      << e.sHeaders << e.sBody;
  EXPECT_EQ(e.sBody, "a=1&b=x%20y");
}

TEST_F(RestExchange, BodyTypesAndQueryWithABody) {
  CHostVariant vBytes;
  vBytes.SetBytes("\x00\xFF", 2);
  NTestSupport::CTempFolder dir;
  ASSERT_TRUE(NTestSupport::bWriteFile(dir / "doc.xml", "<d/>"));
  CHostVariant vFile;
  vFile.SetFile(dir / "doc.xml", {}, false);
  struct {
    CHostVariant vBody;
    const char* pszType;  // set by the host, or null
    const char* pszSent;  // Content-Type the server saw
    std::string sBody;
  } cases[] = {
      {CHostVariant("{\"k\":\"caf\xE9\"}"), nullptr, "application/json; charset=utf-8",
       "{\"k\":\"caf\xC3\xA9\"}"},
      {CHostVariant("  <x/>"), nullptr, "application/xml; charset=utf-8", "  <x/>"},
      {CHostVariant("plain"), nullptr, "text/plain; charset=utf-8", "plain"},
      {vBytes, nullptr, "application/octet-stream", std::string("\x00\xFF", 2)},
      {vFile, nullptr, "application/xml; charset=utf-8", "<d/>"},
      {CHostVariant("{}"), "application/vnd.api+json", "application/vnd.api+json", "{}"},
  };
  m_pClient->SetMethod(8);
  for (const auto& c : cases) {
    CHostVariant vType = c.pszType ? CHostVariant(c.pszType) : CHostVariant();
    m_pClient->SetBody(&c.vBody, &vType);
    ASSERT_TRUE(bRun("put", "", Params())) << c.pszSent;
    SEchoed e = Echoed();
    EXPECT_EQ(e.sMethod, "PUT");
    EXPECT_EQ(e.sTarget, "/put?a=1&b=x%20y");
    EXPECT_TRUE(e.bHasHeader(std::string("Content-Type: ") + c.pszSent)) << e.sHeaders;
    EXPECT_EQ(e.sBody, c.sBody);
  }
}

TEST_F(RestExchange, MultipartFormData) {
  NTestSupport::CTempFolder dir;
  ASSERT_TRUE(NTestSupport::bWriteFile(dir / "a.txt", "file text"));
  CHostVariant vFile;
  vFile.SetFile(dir / "a.txt", {}, false);
  CHostVariant vType("multipart/form-data");
  m_pClient->SetContentType(&vType);
  m_pClient->SetMethod(4);
  TWSParameters a = {{"name", CHostVariant("value"), kWSEncodeBoth, {}},
                     {"doc", vFile, kWSEncodeBoth, "application/x-doc"}};
  ASSERT_TRUE(bRun("upload", "", a));
  SEchoed e = Echoed();
  EXPECT_EQ(e.sTarget, "/upload");
  std::size_t n = e.sHeaders.find("Content-Type: multipart/form-data; boundary=");
  ASSERT_NE(n, std::string::npos) << e.sHeaders;
  std::string sBoundary = e.sHeaders.substr(n + 44, e.sHeaders.find('\n', n) - n - 44);
  EXPECT_EQ(sBoundary.rfind("--------------------------QUIRN", 0), 0u);
  EXPECT_EQ(e.sBody, "--" + sBoundary +
                         "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nvalue\r\n--" + sBoundary +
                         "\r\nContent-Disposition: form-data; name=\"doc\"; filename=\"a.txt\"\r\n" +
                         "Content-Type: application/x-doc\r\n\r\nfile text\r\n--" + sBoundary + "--\r\n");
}

TEST_F(RestExchange, ExecuteOverloadsShareOneExchange) {
  TWSValueMap mValues = {{"z", CHostVariant("1")}, {"a", CHostVariant("2")}};
  ASSERT_TRUE(m_pClient->bExecute("o", "", mValues));
  EXPECT_EQ(Echoed().sTarget, "/o?a=2&z=1");  // ascending names
  TWSParamMap mFlags = {{"k k", SWSParamValue{CHostVariant("v v"), 0}}};
  ASSERT_TRUE(m_pClient->bExecute("o", "", mFlags));
  EXPECT_EQ(Echoed().sTarget, "/o?k%20k=v%20v");  // unencoded, then made safe for the target
  ASSERT_TRUE(m_pClient->bExecute("o", "", "q=1;r=a%3Db=="));
  EXPECT_EQ(Echoed().sTarget, "/o?q=1&r=a%3db%3d%3d");
  std::vector<std::string> aNames = {"b", "a", "b"};
  std::vector<CHostVariant> aValues = {CHostVariant("1"), CHostVariant("2"), CHostVariant("3")};
  ASSERT_TRUE(m_pClient->bExecute("o", "", aNames, aValues));
  EXPECT_EQ(Echoed().sTarget, "/o?a=2&b=1");  // a name given twice keeps its first value
  std::vector<std::string> aLines = {"x=1=2", "", " y = 3 "};
  ASSERT_TRUE(m_pClient->bExecute("o", "", aLines));
  EXPECT_EQ(Echoed().sTarget, "/o?x=1%3d2&y%20=%203");
}

TEST_F(RestExchange, RefusedCallsSayWhy) {
  std::vector<std::string> aNames = {"a"};
  std::vector<CHostVariant> aValues;
  EXPECT_FALSE(m_pClient->bExecute("o", "", aNames, aValues));
  EXPECT_NE(std::string(m_pClient->pszGetLastError()).find("(1 et 0)"), std::string::npos)
      << m_pClient->pszGetLastError();
  EXPECT_FALSE(m_pClient->bExecute("", "", TWSParameters{}));
  EXPECT_NE(std::string(m_pClient->pszGetLastError()).find("chemin"), std::string::npos);
  m_pClient->SetMethod(3);
  EXPECT_FALSE(m_pClient->bExecute("o", "", TWSParameters{}));
  EXPECT_NE(std::string(m_pClient->pszGetLastError()).find("3"), std::string::npos);
  EXPECT_EQ(m_pClient->dwGetLastError(), 0x2800001u);
}

TEST_F(RestExchange, UserInformationInThePathBecomesBasic) {
  std::string sUrl = "http://alice:s%40cret@127.0.0.1:" + std::to_string(m_pPeer->nPlainPort) + "/secret/doc";
  m_pClient->bSetServer("127.0.0.1:1", 0, false);  // the URL names its own server
  ASSERT_TRUE(bRun(sUrl.c_str(), ""));
  SEchoed e = Echoed();
  EXPECT_EQ(e.sTarget, "/secret/doc");
  EXPECT_TRUE(e.bHasHeader("Authorization: Basic YWxpY2U6c0BjcmV0")) << e.sHeaders;  // alice:s@cret
  EXPECT_EQ(m_pClient->nAuthScheme(), 1u);
  EXPECT_STREQ(m_pClient->pszGetUser(), "alice");
}

TEST_F(RestExchange, CallerAuthorizationAndBearer) {
  m_pClient->SetAuthentication("T0K", nullptr, 4);
  ASSERT_TRUE(bRun("b", ""));
  EXPECT_TRUE(Echoed().bHasHeader("Authorization: Bearer T0K"));
  CHostVariant vHeaders("Authorization: Custom abc");
  m_pClient->SetHeaderText(&vHeaders);
  ASSERT_TRUE(bRun("b", ""));
  EXPECT_TRUE(Echoed().bHasHeader("Authorization: Custom abc")) << Echoed().sHeaders;
}

TEST_F(RestExchange, AnswerHeadersContentAndText) {
  ASSERT_TRUE(bRun("j", "", {{"mode", CHostVariant("json"), kWSEncodeBoth, {}}}));
  int nType = 0;
  ASSERT_TRUE(m_pClient->bGetAnswerContentType(&nType));
  EXPECT_EQ(nType, NHTTP::kMimeJson);
  CHostVariant v;
  ASSERT_TRUE(m_pClient->bGetAnswerHeaderParameter(NHTTP::kHdrContentType, "charset", &v));
  EXPECT_EQ(v.sText(), "utf-8");
  EXPECT_FALSE(m_pClient->bGetAnswerHeaderParameter(NHTTP::kHdrLocation, "x", &v));
  EXPECT_EQ(m_pClient->GetAnswerHeaderValue(NHTTP::kHdrContentType, 0).sText(), "application/json");
  EXPECT_TRUE(m_pClient->GetAnswerHeaderValue(NHTTP::kHdrContentType, 1).bIsEmpty());
  EXPECT_TRUE(m_pClient->GetAnswerHeaderValue(NHTTP::kHdrLocation, 0).bIsEmpty());
  EXPECT_EQ(m_pClient->GetAnswerHeaderParameterValue(NHTTP::kHdrContentType, "charset").sText(), "utf-8");
  EXPECT_EQ(m_pClient->pGetAnswerContent()->sText(), "{\"caf\xE9\":1}");  // text in the ANSI code page
  CHostVariant vCopy;
  EXPECT_EQ(m_pClient->GetAnswerContent(&vCopy), &vCopy);
  EXPECT_EQ(vCopy.sText(), "{\"caf\xE9\":1}");
  EXPECT_EQ(m_pClient->GetAnswerBody(&vCopy)->abBytes().size(), 11u);  // raw UTF-8
  CHostVariant vText = m_pClient->GetAnswerText(false);
  EXPECT_EQ(vText.sText().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  CHostVariant vLines = m_pClient->GetAnswerText(true);
  ASSERT_TRUE(vLines.bIsList());
  EXPECT_EQ(vLines.aList().front().sText(), "HTTP/1.1 200 OK");
  EXPECT_EQ(vLines.aList().back().sText(), "{\"caf\xC3\xA9\":1}");
  m_pClient->ResetAnswer();
  EXPECT_EQ(m_pClient->nGetStatusId(), -1);
  EXPECT_FALSE(m_pClient->bGetAnswerContentType(&nType));
}

TEST_F(RestExchange, CookiesAndAttachments) {
  ASSERT_TRUE(bRun("c", "", {{"mode", CHostVariant("cookies"), kWSEncodeBoth, {}}}));
  EXPECT_EQ(m_pClient->GetAnswerCookies().sText(), "a=1; b=two");
  EXPECT_TRUE(m_pClient->GetAnswerAttachments().empty());

  ASSERT_TRUE(bRun("r", "", {{"mode", CHostVariant("related"), kWSEncodeBoth, {}}}));
  EXPECT_EQ(m_pClient->pGetAnswerContent()->sText(), "<r>root</r>");
  TWSValueMap m = m_pClient->GetAnswerAttachments();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m["<att1>"].sText(), "<a>attachment</a>");
  const CHostVariant& vBin = m["<att2>"];
  EXPECT_EQ(std::string(vBin.abBytes().begin(), vBin.abBytes().end()), std::string("\x00\x01"
                                                                                   "bin",
                                                                                   5));

  ASSERT_TRUE(bRun("m", "", {{"mode", CHostVariant("mixed"), kWSEncodeBoth, {}}}));
  EXPECT_TRUE(m_pClient->pGetAnswerContent()->sText().empty());
  EXPECT_TRUE(m_pClient->GetAnswerAttachments().empty());
}

TEST_F(RestExchange, ErrorStatusFails) {
  TWSParameters a = {{"mode", CHostVariant("status"), kWSEncodeBoth, {}},
                     {"code", CHostVariant("409"), kWSEncodeBoth, {}},
                     {"text", CHostVariant("conflict here"), kWSEncodeBoth, {}}};
  EXPECT_FALSE(m_pClient->bExecute("s", "", a));
  EXPECT_EQ(m_pClient->dwGetLastError(), 0x4600177Au);
  EXPECT_STREQ(m_pClient->pszGetLastError(), "conflict here");
  EXPECT_EQ(m_pClient->nGetHttpStatus(), 409);
}

TEST_F(RestExchange, TlsServer) {
  CClientWSRest* p = NewClient(true);
  EXPECT_TRUE(p->bExecute("tls", "", TWSParameters{})) << p->pszGetLastError();
  SEchoed e = Echoed(p);
  EXPECT_EQ(e.sTarget, "/tls");
  EXPECT_TRUE(e.bHasHeader("Host: 127.0.0.1:" + std::to_string(m_pPeer->nTlsPort))) << e.sHeaders;
  p->nRelease();
}

TEST_F(RestExchange, SocketTraceMasksCredentials) {
  NTestSupport::CTempFolder dir;
  m_host.SetSetting("CLIENTWEBSERVICE_LOG", dir.sPath());
  CClientWSRest* p = NewClient();
  p->SetAuthentication("bob", "hunter2", 1);
  // An answer that does not echo the request, so that only the request shows the credentials.
  ASSERT_TRUE(p->bExecute("traced", "", "mode=cookies")) << p->pszGetLastError();
  p->nRelease();
  std::string sLog;
  for (const auto& entry : std::filesystem::directory_iterator(dir.sPath()))
    sLog += NTestSupport::sReadFile(entry.path().string());
  EXPECT_NE(sLog.find("GET /traced?mode=cookies"), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("Authorization: ***"), std::string::npos) << sLog;
  EXPECT_EQ(sLog.find("Ym9iOmh1bnRlcjI="), std::string::npos) << sLog;  // bob:hunter2
}
