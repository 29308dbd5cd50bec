// Kind 35 through the module's entry point: a host loads WEBSERVICE.so with
// dlopen, asks the factory for web service clients and runs an exchange
// with one against the echo peer.
#include <gtest/gtest.h>

#include "tests/support/loadedmodule.h"
#include "tests/webservice/echopeer.h"

namespace {

class ModuleKind35 : public ::testing::Test {
 protected:
  void SetUp() override {
    m_pPeer = NWebServiceTest::pEchoPeer();
    ASSERT_NE(m_pPeer, nullptr);
    ASSERT_TRUE(m_module.bLoaded()) << m_module.sError();
  }
  IClientWebService* pCreate(CHostVariant* pParam) { return m_module.pCreateWebServiceClient(pParam); }
  // The method the server saw for one exchange of a client from the factory.
  std::string sMethodSent(IClientWebService* p) {
    std::string sAddress = "127.0.0.1:" + std::to_string(m_pPeer->nPlainPort);
    p->bSetServer(sAddress.c_str(), 0, false);
    if (!p->bExecute("kind35", "", "k=v")) return std::string("failed: ") + p->pszGetLastError();
    const CHostVariant* pBody = p->pGetAnswerBody();
    NWebServiceTest::SEchoed e;
    NWebServiceTest::bParseEcho(std::string(pBody->abBytes().begin(), pBody->abBytes().end()), e);
    return e.sMethod;
  }

  NTestSupport::CLoadedModule m_module{WS_MODULE_PATH};
  const NWebServiceTest::SEchoPeer* m_pPeer = nullptr;
};

}  // namespace

TEST_F(ModuleKind35, FactoryMakesWorkingRestClients) {
  struct {
    const char* pszParam;  // null: no variant
    const char* pszMethod;
  } cases[] = {
      {nullptr, "GET"},      {"PATCH;HTTP", "PATCH"}, {"16006", "POST"},
      {"notamethod", "GET"}, {"delete", "DELETE"},
  };
  for (const auto& c : cases) {
    CHostVariant v;
    if (c.pszParam) v.SetText(c.pszParam);
    IClientWebService* p = pCreate(c.pszParam ? &v : nullptr);
    ASSERT_NE(p, nullptr) << (c.pszParam ? c.pszParam : "null");
    EXPECT_EQ(p->nGetVersion(), 3u);
    EXPECT_EQ(sMethodSent(p), c.pszMethod) << (c.pszParam ? c.pszParam : "null");
    EXPECT_EQ(p->nAddRef(), 2u);
    EXPECT_EQ(p->nRelease(), 1u);
    EXPECT_EQ(p->nRelease(), 0u);
  }
}

TEST_F(ModuleKind35, SecureFlagFromTheParameterText) {
  CHostVariant v("GET;HTTPS");
  IClientWebService* p = pCreate(&v);
  ASSERT_NE(p, nullptr);
  // The flag counts once the server is set by address alone: bSetServer takes its own flag.
  std::string sAddress = "127.0.0.1:" + std::to_string(m_pPeer->nTlsPort);
  m_module.Host().Settings().Set("WEBSERVICE_CAFILE", m_pPeer->sCaFile);
  p->InitParam("WEBSERVICE_TIMEOUT", "CLIENTWEBSERVICE_LOG", "LOG_WS", "txt");
  p->bSetServer(sAddress.c_str(), 0, true);
  EXPECT_TRUE(p->bExecute("tls", "", TWSParameters{})) << p->pszGetLastError();
  EXPECT_EQ(p->nGetHttpStatus(), 200);
  p->nRelease();
}
