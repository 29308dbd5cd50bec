// The SOAP client against PHP's SoapServer on 127.0.0.1 (tools/sim/soap),
// under SOAP 1.1 and 1.2: values, structures, arrays and faults read back;
// the media type and action each version goes with; hand-written bodies;
// servers that answer with an HTML page or a fault; names refused unsent.
#include <gtest/gtest.h>

#include "tests/soap/soappeer.h"
#include "tests/support/scopedhost.h"
#include "webservice/clientwssoap.h"
#include "webservice/soaperrors.h"

using namespace NWebService;
using NSoapTest::sDataAt;

namespace {

const char* kNs = "urn:quirn:calc";

TWSParameters Params(std::initializer_list<std::pair<const char*, const char*>> a) {
  TWSParameters r;
  for (const auto& [n, v] : a) r.push_back({n, CHostVariant(std::string(v)), kWSEncodeBoth, {}});
  return r;
}

class SoapClient : public ::testing::TestWithParam<ESoapVersion> {
 protected:
  void SetUp() override {
    m_nPort = NSoapTest::nSoapPeerPort();
    ASSERT_NE(m_nPort, 0);
    m_pClient = NewClient(GetParam());
  }
  void TearDown() override {
    if (m_pClient) m_pClient->nRelease();
  }
  CClientWSSoap* NewClient(ESoapVersion eVersion) {
    auto* p = new CClientWSSoap(m_host.pHostObject());
    p->nAddRef();
    std::string sAddress = "127.0.0.1:" + std::to_string(m_nPort);
    p->bSetServer(sAddress.c_str(), 0, false);
    p->SetNamespace(kNs);
    if (eVersion == ESoapVersion::k12) {
      CHostVariant vType("application/soap+xml");
      p->SetContentType(&vType);
    }
    return p;
  }
  // One call; the answer loaded into m_answer.
  bool bCall(const char* pszOperation, const TWSParameters& aParams, const char* pszPath = "calc") {
    bool b = m_pClient->bExecute(pszPath, pszOperation, aParams);
    const CHostVariant* pBody = m_pClient->pGetAnswerBody();
    m_sRaw.assign(pBody->abBytes().begin(), pBody->abBytes().end());
    m_bEnvelope = NSoapTest::bLoadAnswer(m_sRaw, m_answer);
    return b;
  }

  NTestSupport::CScopedHost m_host;
  int m_nPort = 0;
  CClientWSSoap* m_pClient = nullptr;
  CSoap m_answer{NXml::kModeUtf8};
  std::string m_sRaw;
  bool m_bEnvelope = false;
};

INSTANTIATE_TEST_SUITE_P(Versions, SoapClient, ::testing::Values(ESoapVersion::k11, ESoapVersion::k12),
                         [](const auto& info) {
                           return info.param == ESoapVersion::k11 ? "Soap11" : "Soap12";
                         });

}  // namespace

TEST_P(SoapClient, ValueStructureAndArrayReadBack) {
  ASSERT_TRUE(bCall("add", Params({{"a", "2"}, {"b", "40"}}))) << m_pClient->pszGetLastError();
  ASSERT_TRUE(m_bEnvelope) << m_sRaw;
  EXPECT_EQ(m_answer.eVersion(), GetParam());
  ASSERT_TRUE(m_answer.RestorePosition("s-enveloppe"));
  EXPECT_EQ(m_answer.GetTagName(m_answer.nGetMainPos(), true), "Envelope");
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "42");
  EXPECT_EQ(m_pClient->nGetHttpStatus(), 200);

  ASSERT_TRUE(bCall("getPerson", Params({{"id", "7"}})));
  ASSERT_TRUE(m_bEnvelope);
  EXPECT_EQ(sDataAt(m_answer, "p-id"), "7");
  EXPECT_EQ(sDataAt(m_answer, "p-name"), "Zo\xC3\xA9 Durand");
  EXPECT_EQ(sDataAt(m_answer, "p-email"), "zoe7@example.org");

  ASSERT_TRUE(bCall("listItems", Params({{"count", "3"}})));
  ASSERT_TRUE(m_bEnvelope && m_answer.RestorePosition("o-return"));
  std::vector<std::string> aItems;
  for (std::uint32_t i = m_answer.nGetFirstChild(m_answer.nGetMainPos()); i; i = m_answer.nGetNextSibling(i))
    aItems.push_back(m_answer.GetData(i));
  EXPECT_EQ(aItems, (std::vector<std::string>{"item 1", "item 2", "item 3"}));
}

TEST_P(SoapClient, FaultComesBackAsTheAnswerOfAFailedCall) {
  EXPECT_FALSE(bCall("divide", Params({{"a", "7"}, {"b", "0"}})));
  EXPECT_EQ(m_pClient->nGetHttpStatus(), 500);
  ASSERT_TRUE(m_bEnvelope) << m_sRaw;
  SSoapFault fault;
  ASSERT_TRUE(m_answer.bReadFault(fault));
  EXPECT_EQ(fault.sCode, GetParam() == ESoapVersion::k12 ? "env:Sender" : "SOAP-ENV:Client");
  EXPECT_EQ(fault.sReason, "Division by zero");
  EXPECT_EQ(fault.sDetail, "dividend 7");
  // The next call on the same client works again.
  ASSERT_TRUE(bCall("divide", Params({{"a", "7"}, {"b", "2"}})));
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "3.5");
}

TEST_P(SoapClient, EachVersionGoesWithItsMediaTypeAndAction) {
  ASSERT_TRUE(bCall("requestInfo", {})) << m_pClient->pszGetLastError();
  ASSERT_TRUE(m_bEnvelope);
  if (GetParam() == ESoapVersion::k12) {
    EXPECT_EQ(sDataAt(m_answer, "p-version"), "1.2");
    EXPECT_EQ(sDataAt(m_answer, "p-contenttype"),
              "application/soap+xml; action=\"urn:quirn:calc/requestInfo\"; charset=utf-8");
  } else {
    EXPECT_EQ(sDataAt(m_answer, "p-version"), "1.1");
    EXPECT_EQ(sDataAt(m_answer, "p-contenttype"), "text/xml; charset=utf-8");
  }
  EXPECT_EQ(sDataAt(m_answer, "p-action"), "urn:quirn:calc/requestInfo");

  // The host's SOAPAction line names the action under either version.
  CHostVariant vHeaders("SOAPAction: \"urn:other#x\\\"y\"");
  m_pClient->SetHeaderText(&vHeaders);
  ASSERT_TRUE(bCall("requestInfo", {}));
  EXPECT_EQ(sDataAt(m_answer, "p-action"), "urn:other#x\"y");
}

TEST_P(SoapClient, BodyKeepsItsEnvelopeForTheNextCall) {
  // A name given twice keeps its last value.
  ASSERT_TRUE(bCall("echoText", Params({{"text", "first"}, {"text", "caf\xE9 <&> ]]>"}})));
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "caf\xC3\xA9 <&> ]]>");
  // The generated envelope stayed in the client's body, and is filled again.
  ASSERT_TRUE(bCall("echoText", Params({{"text", "second"}})));
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "second");
  // Another operation gets an envelope of its own, not the last one again.
  ASSERT_TRUE(bCall("add", Params({{"a", "1"}, {"b", "2"}})));
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "3");
  // A body the host set is the host's: another operation leaves it unchanged.
  CHostVariant vOwn;
  std::string sOwn =
      std::string("<s:Envelope xmlns:s=\"") +
      (GetParam() == ESoapVersion::k12 ? "http://www.w3.org/2003/05/soap-envelope"
                                       : "http://schemas.xmlsoap.org/soap/envelope/") +
      "\"><s:Body><c:add xmlns:c=\"urn:quirn:calc\"><a>4</a><b>5</b></c:add></s:Body></s:Envelope>";
  vOwn.SetText(sOwn);
  m_pClient->SetBody(&vOwn, nullptr);
  ASSERT_TRUE(bCall("echoText", Params({{"text", "x"}})));
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "9");
}

TEST_P(SoapClient, HandWrittenEnvelopeGoesByItsOwnVersion) {
  // Written by hand under the other version than the client's content type says.
  const bool b12 = GetParam() == ESoapVersion::k11;
  auto sEnvelope = [b12](const std::string& sOperation) {
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s:Envelope xmlns:s=\"") +
           (b12 ? "http://www.w3.org/2003/05/soap-envelope" : "http://schemas.xmlsoap.org/soap/envelope/") +
           "\" xmlns:c=\"urn:quirn:calc\"><s:Body>" + sOperation + "</s:Body></s:Envelope>";
  };
  // As bytes in UTF-8: sent as they are.
  std::string sUtf8 = sEnvelope("<c:echoText><text>caf\xC3\xA9</text></c:echoText>");
  CHostVariant vBytes;
  vBytes.SetBytes(sUtf8.data(), sUtf8.size());
  m_pClient->SetBody(&vBytes, nullptr);
  ASSERT_TRUE(bCall("", {}, "calc")) << m_pClient->pszGetLastError();
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "caf\xC3\xA9");
  EXPECT_EQ(m_answer.eVersion(), b12 ? ESoapVersion::k12 : ESoapVersion::k11);
  // Parameters in the host's code page fill the operation, found without its prefix.
  ASSERT_TRUE(bCall("echoText", Params({{"text", "na\xEFve"}})));
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "na\xC3\xAFve");

  // As text in the host's code page, with the action computed from its namespace.
  CHostVariant vText(sEnvelope("<c:requestInfo/>"));
  m_pClient->SetBody(&vText, nullptr);
  ASSERT_TRUE(bCall("x", {}, "calc")) << m_pClient->pszGetLastError();
  EXPECT_EQ(sDataAt(m_answer, "p-version"), b12 ? "1.2" : "1.1");
  EXPECT_EQ(sDataAt(m_answer, "p-action"), "urn:quirn:calc/requestInfo");
}

TEST_P(SoapClient, ServersThatAnswerWithoutAnEnvelope) {
  // An HTML error page: the call fails with the status, no envelope to read.
  EXPECT_FALSE(bCall("add", Params({{"a", "1"}}), "html-error"));
  EXPECT_EQ(m_pClient->nGetHttpStatus(), 500);
  EXPECT_FALSE(m_bEnvelope);
  EXPECT_NE(std::string(m_pClient->pszGetLastError()).find("Internal Server Error"), std::string::npos);
  // 500 with a fault whatever was asked.
  m_pClient->ResetAnswer();
  CHostVariant vEmpty;
  m_pClient->SetBody(&vEmpty, nullptr);
  EXPECT_FALSE(bCall("add", Params({{"a", "1"}}), "fault500"));
  SSoapFault fault;
  ASSERT_TRUE(m_bEnvelope && m_answer.bReadFault(fault)) << m_sRaw;
  EXPECT_EQ(fault.sCode, "SOAP-ENV:Server");
  EXPECT_EQ(fault.sReason, "Service en maintenance");
  EXPECT_EQ(fault.sDetail, "<until>08:00</until>");
  // 200 with XML that is no envelope: the call succeeds, the reading fails.
  EXPECT_TRUE(bCall("add", {}, "notsoap"));
  EXPECT_FALSE(m_bEnvelope);
}

TEST_P(SoapClient, BadNamesAndMissingTargetsFailUnsent) {
  struct {
    const char* pszPath;
    const char* pszOperation;
    TWSParameters aParams;
    std::uint32_t nMessage;
  } cases[] = {
      {"calc", "add it", {}, kMsgSoapInvalidName},
      {"calc", "add", Params({{"a<", "1"}}), kMsgSoapInvalidName},
      {"", "", {}, kMsgSoapNoPath},
      {"calc", "", {}, kMsgSoapNoOperation},
  };
  for (const auto& c : cases) {
    CClientWSSoap* p = NewClient(GetParam());
    EXPECT_FALSE(p->bExecute(c.pszPath, c.pszOperation, c.aParams)) << c.pszOperation;
    EXPECT_EQ(p->dwGetLastError(), kErrWSGeneral);
    EXPECT_NE(std::string(p->pszGetLastError()), "") << c.pszOperation;
    EXPECT_EQ(p->nGetHttpStatus(), 0) << "nothing was sent for " << c.pszOperation;
    EXPECT_TRUE(p->pGetAnswerBody()->abBytes().empty());
    p->nRelease();
  }
  // A filled body keeps its envelope when a parameter name is refused.
  ASSERT_TRUE(bCall("add", Params({{"a", "1"}, {"b", "2"}})));
  EXPECT_FALSE(m_pClient->bExecute("calc", "add", Params({{"b c", "1"}})));
  ASSERT_TRUE(bCall("add", Params({{"a", "5"}})));
  EXPECT_EQ(sDataAt(m_answer, "o-return"), "7");
}

TEST(SoapClientSlots, MethodIsAlwaysPostAndNamespaceIsKept) {
  NTestSupport::CScopedHost host;
  auto* p = new CClientWSSoap(host.pHostObject());
  p->nAddRef();
  EXPECT_STREQ(p->pszGetNamespace(), "");
  p->SetNamespace("urn:x");
  EXPECT_STREQ(p->pszGetNamespace(), "urn:x");
  p->SetNamespace(nullptr);
  EXPECT_STREQ(p->pszGetNamespace(), "");
  p->SetMethod(2);
  EXPECT_EQ(p->nGetVersion(), 3u);
  p->nRelease();
}
