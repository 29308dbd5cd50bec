// Kind 35 through the module's entry point: a host loads WEBSERVICE.so with
// dlopen, asks the factory for SOAP clients and calls PHP's SoapServer with
// them under both versions, reading values, structures and faults.
#include <gtest/gtest.h>

#include "tests/soap/soappeer.h"
#include "tests/support/loadedmodule.h"

using NSoapTest::sDataAt;
using NWebService::CSoap;

namespace {

class SoapThroughModule : public ::testing::Test {
 protected:
  void SetUp() override {
    m_nPort = NSoapTest::nSoapPeerPort();
    ASSERT_NE(m_nPort, 0);
    ASSERT_TRUE(m_module.bLoaded()) << m_module.sError();
  }
  IClientWebService* pCreate(CHostVariant* pParam) { return m_module.pCreateWebServiceClient(pParam); }
  // One call; the answer's envelope in soap.
  bool bCall(IClientWebService* p, const char* pszOperation, const char* pszParams, CSoap& soap) {
    bool b = p->bExecute("/calc", pszOperation, pszParams);
    const CHostVariant* pBody = p->pGetAnswerBody();
    EXPECT_TRUE(NSoapTest::bLoadAnswer(std::string(pBody->abBytes().begin(), pBody->abBytes().end()), soap))
        << pszOperation << ": " << p->pszGetLastError();
    return b;
  }

  NTestSupport::CLoadedModule m_module{WS_MODULE_PATH};
  int m_nPort = 0;
};

}  // namespace

TEST_F(SoapThroughModule, HostCallsTheServiceUnderBothVersions) {
  struct {
    const char* pszName;
    bool bInteger;           // the parameter 16007, else the text "SOAP;HTTP"
    const char* pszVersion;  // content type text set by the host; empty: SOAP 1.1
    const char* pszFaultCode;
  } cases[] = {
      {"text, SOAP 1.1", false, "", "SOAP-ENV:Client"},
      {"number, SOAP 1.2", true, "application/soap+xml", "env:Sender"},
  };
  for (const auto& c : cases) {
    CHostVariant vParam;
    if (c.bInteger)
      vParam.SetUInt32(16007);
    else
      vParam.SetText("soap;http");
    IClientWebService* p = pCreate(&vParam);
    ASSERT_NE(p, nullptr) << c.pszName;
    EXPECT_NE(p->pszGetNamespace(), nullptr) << "a SOAP client has a namespace: " << c.pszName;
    std::string sAddress = "127.0.0.1:" + std::to_string(m_nPort);
    p->bSetServer(sAddress.c_str(), 0, false);
    p->SetNamespace("urn:quirn:calc");
    CHostVariant vType(c.pszVersion);
    p->SetContentType(&vType);

    CSoap value(NXml::kModeUtf8);
    ASSERT_TRUE(bCall(p, "add", "a=20;b=22", value)) << c.pszName;
    EXPECT_EQ(sDataAt(value, "o-return"), "42") << c.pszName;

    // A new operation on the same client: the host empties the body first.
    CHostVariant vEmpty;
    p->SetBody(&vEmpty, &vType);
    CSoap structure(NXml::kModeUtf8);
    ASSERT_TRUE(bCall(p, "getPerson", "id=3", structure)) << c.pszName;
    EXPECT_EQ(sDataAt(structure, "p-name"), "Zo\xC3\xA9 Durand") << c.pszName;
    EXPECT_EQ(sDataAt(structure, "p-email"), "zoe3@example.org") << c.pszName;

    p->SetBody(&vEmpty, &vType);
    CSoap fault(NXml::kModeUtf8);
    EXPECT_FALSE(bCall(p, "getPerson", "id=0", fault)) << c.pszName;
    EXPECT_EQ(p->nGetHttpStatus(), 500);
    NWebService::SSoapFault f;
    ASSERT_TRUE(fault.bReadFault(f)) << c.pszName;
    EXPECT_EQ(f.sCode, c.pszFaultCode);
    EXPECT_EQ(f.sReason, "No person with id 0");

    EXPECT_EQ(p->nAddRef(), 2u);
    EXPECT_EQ(p->nRelease(), 1u);
    EXPECT_EQ(p->nRelease(), 0u);
  }
}

TEST_F(SoapThroughModule, AlwaysPostsAndFailsCleanlyOnAPlainServerAskedForTls) {
  CHostVariant v("SOAP;HTTPS");
  IClientWebService* p = pCreate(&v);
  ASSERT_NE(p, nullptr);
  // TLS towards a plain server fails in the handshake: nothing is answered.
  std::string sAddress = "127.0.0.1:" + std::to_string(m_nPort);
  p->bSetServer(sAddress.c_str(), 0, true);
  p->SetMethod(2);  // ignored: SOAP always posts
  p->SetNamespace("urn:quirn:calc");
  EXPECT_FALSE(p->bExecute("/calc", "add", "a=1;b=1"));
  EXPECT_EQ(p->nGetHttpStatus(), 0);
  p->bSetServer(sAddress.c_str(), 0, false);
  EXPECT_TRUE(p->bExecute("/calc", "add", "a=1;b=1")) << p->pszGetLastError();
  p->nRelease();
}
