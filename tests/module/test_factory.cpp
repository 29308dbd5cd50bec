#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "host/standinhost.h"
#include "hostbridge/hostbridge.h"
#include "module/entry.h"
#include "module/factoryregistry.h"
#include "module/module.h"

using NModule::EClientClass;
using NModule::SClientArgs;

namespace {

// A client as the factory sees one: created at count 0, destroyed at the
// last release; it records what the factory asked of it.
struct CFakeClient {
  EClientClass eClass;
  SClientArgs args;
  std::atomic<std::uint32_t> nRef{0};
  static inline int s_nLive = 0;
  CFakeClient(EClientClass e, const SClientArgs& a) : eClass(e), args(a) { ++s_nLive; }
  ~CFakeClient() { --s_nLive; }
};

template <EClientClass E>
void* pNewFake(const SClientArgs& args) {
  return new CFakeClient(E, args);
}
std::uint32_t nAddRefFake(void* p) { return ++static_cast<CFakeClient*>(p)->nRef; }
std::uint32_t nReleaseFake(void* p) {
  auto* pClient = static_cast<CFakeClient*>(p);
  std::uint32_t n = --pClient->nRef;
  if (n == 0) delete pClient;
  return n;
}

template <EClientClass E>
void RegisterFake() {
  NModule::RegisterClientConstructor(E, {&pNewFake<E>, &nAddRefFake, &nReleaseFake});
}

class Factory : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFake<EClientClass::kWSRest>();
    RegisterFake<EClientClass::kWSSoap>();
    RegisterFake<EClientClass::kGoogleApi>();
    RegisterFake<EClientClass::kMagento>();
    RegisterFake<EClientClass::kPrestashop>();
    RegisterFake<EClientClass::kEbics>();
    m_pModule = NModule::pCreateModule(&m_host, nullptr);
    m_host.SetModule(m_pModule);
    m_pHost = m_host.pNewHostObject();
  }
  void TearDown() override {
    if (m_pModule) m_pModule->nRelease();
    m_pHost->nRelease();
    for (int i = 0; i < static_cast<int>(EClientClass::kCount); ++i)
      NModule::RegisterClientConstructor(static_cast<EClientClass>(i), {});
    NHostBridge::SetHostServices(nullptr);
    NHostBridge::SetFormatters(nullptr, nullptr);
    EXPECT_EQ(CFakeClient::s_nLive, 0);
  }
  CFakeClient* pCreate(std::uint32_t nKind, std::uint64_t nParam) {
    return static_cast<CFakeClient*>(m_pModule->pCreateObject(nKind, m_pHost, nParam));
  }
  CFakeClient* pGoogle(const char* psz) {
    return pCreate(kKindGoogleApi, reinterpret_cast<std::uint64_t>(psz));
  }

  NHost::CStandInHost m_host;
  InterfModule* m_pModule = nullptr;
  IHostObject* m_pHost = nullptr;
};

}  // namespace

TEST_F(Factory, EachKindMakesItsClassWithOneReference) {
  CHostVariant vSoap("soap;https");
  struct {
    std::uint32_t nKind;
    std::uint64_t nParam;
    EClientClass eClass;
  } cases[] = {
      {kKindWebServiceClient, 0, EClientClass::kWSRest},
      {kKindWebServiceClient, reinterpret_cast<std::uint64_t>(&vSoap), EClientClass::kWSSoap},
      {kKindECommerce, 1, EClientClass::kMagento},
      {kKindECommerce, 2, EClientClass::kPrestashop},
      {kKindEbics, 0, EClientClass::kEbics},
  };
  for (const auto& c : cases) {
    CFakeClient* p = pCreate(c.nKind, c.nParam);
    ASSERT_NE(p, nullptr) << c.nKind;
    EXPECT_EQ(p->eClass, c.eClass);
    EXPECT_EQ(p->nRef, 1u);
    EXPECT_EQ(p->args.pHost, m_pHost);
    nReleaseFake(p);
  }
  EXPECT_EQ(CFakeClient::s_nLive, 0);
}

TEST_F(Factory, WebServiceClientGetsMethodAndTransport) {
  CHostVariant v("PATCH;HTTPS");
  CFakeClient* p = pCreate(kKindWebServiceClient, reinterpret_cast<std::uint64_t>(&v));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->args.nDefaultMethod, 256u);
  EXPECT_EQ(p->args.oSecure, true);
  nReleaseFake(p);
}

TEST_F(Factory, HostRoutesKind35BackToTheModule) {
  CHostVariant v("POST");
  auto* p = static_cast<CFakeClient*>(m_host.pCreateObject(kHostKindWebServiceClient, m_pHost, &v));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->eClass, EClientClass::kWSRest);
  EXPECT_EQ(p->args.nDefaultMethod, 4u);
  EXPECT_EQ(p->args.pHost, m_pHost);
  nReleaseFake(p);
  // Without a host object the client still gets one of the host's.
  p = static_cast<CFakeClient*>(m_host.pCreateObject(kHostKindWebServiceClient, nullptr, &v));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p->args.pHost, nullptr);
  nReleaseFake(p);
}

TEST_F(Factory, NullForUnknownKindsAndParameters) {
  EXPECT_EQ(pCreate(36, 0), nullptr);
  EXPECT_EQ(pCreate(kKindECommerce, 3), nullptr);
  NModule::RegisterClientConstructor(EClientClass::kEbics, {});
  EXPECT_EQ(pCreate(kKindEbics, 0), nullptr);  // no constructor registered
}

TEST_F(Factory, GoogleObjectsAreCachedByKeyValue) {
  CFakeClient* p1 = pGoogle("APIKEY;abc");
  ASSERT_NE(p1, nullptr);
  EXPECT_EQ(p1->nRef, 2u);  // the cache's and the caller's
  CFakeClient* p2 = pGoogle("APIKEY;abc");
  EXPECT_EQ(p2, p1);
  EXPECT_EQ(p1->nRef, 3u);
  // Same value, other type: the same object, its flag fixed by the first call.
  EXPECT_EQ(pGoogle("OAUTH;abc"), p1);
  EXPECT_TRUE(p1->args.bApiKey);
  EXPECT_EQ(p1->args.sKey, "abc");

  CFakeClient* pEmpty = pGoogle(nullptr);
  ASSERT_NE(pEmpty, nullptr);
  EXPECT_EQ(pEmpty->args.sKey, "");
  EXPECT_FALSE(pEmpty->args.bApiKey);
  EXPECT_EQ(pGoogle(";"), pEmpty);  // cached under the empty text
  for (int i = 0; i < 3; ++i) nReleaseFake(p1);
  for (int i = 0; i < 2; ++i) nReleaseFake(pEmpty);
}

TEST_F(Factory, ModuleDestructionDropsOnlyTheCacheReferences) {
  CFakeClient* p = pGoogle("APIKEY;abc");
  m_pModule->nRelease();
  m_pModule = nullptr;
  EXPECT_EQ(p->nRef, 1u);  // still the host's
  EXPECT_EQ(nReleaseFake(p), 0u);
}

TEST_F(Factory, BuiltInGoogleKeyComesFromTheHostSetting) {
  // 39 bytes, 52 characters of base64.
  const std::string sKey = "AIzaSyTEST-key-for-unit-tests-only-0123";
  const std::string sBase64 = "QUl6YVN5VEVTVC1rZXktZm9yLXVuaXQtdGVzdHMtb25seS0wMTIz";
  ASSERT_EQ(sBase64.size(), 52u);
  m_host.Settings().Set("GOOGLE_BUILTIN_APIKEY", sBase64);
  CFakeClient* p = pGoogle("APIKEY;IPKELD");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->args.sKey, sKey);
  EXPECT_TRUE(p->args.bApiKey);
  // The lower-case type does not take the built-in key but is an API key.
  CFakeClient* pLower = pGoogle("apikey;IPKELD");
  EXPECT_NE(pLower, p);
  EXPECT_EQ(pLower->args.sKey, "IPKELD");
  EXPECT_TRUE(pLower->args.bApiKey);
  nReleaseFake(p);
  nReleaseFake(pLower);
}

TEST_F(Factory, BuiltInGoogleKeyAbsentGivesAnEmptyKey) {
  m_host.Settings().SetUseEnvironment(false);
  CFakeClient* p = pGoogle("APIKEY;IPKELD");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->args.sKey, "");
  nReleaseFake(p);
}

TEST_F(Factory, SupportedKinds) {
  for (std::uint32_t n : {kKindWebServiceClient, kKindGoogleApi, kKindECommerce, kKindEbics})
    EXPECT_TRUE(m_pModule->bSupportsKind(n)) << n;
  for (std::uint32_t n : {0u, 34u, 36u, 65u, 74u}) EXPECT_FALSE(m_pModule->bSupportsKind(n)) << n;
}

namespace {

// An interface whose counting slots are not first, behind a second base, as
// the EBICS interface has them.
class IFakeInterface {
 public:
  virtual std::uint32_t nSlot0() = 0;
  virtual std::uint32_t nAddRef() = 0;
  virtual std::uint32_t nRelease() = 0;

 protected:
  virtual ~IFakeInterface() = default;
};
struct SOtherBase {
  virtual ~SOtherBase() = default;
  int n = 0;
};
class CFakeInterfaceClient : public SOtherBase, public IFakeInterface {
 public:
  static inline int s_nLive = 0;
  CFakeInterfaceClient() { ++s_nLive; }
  ~CFakeInterfaceClient() override { --s_nLive; }
  std::uint32_t nSlot0() override { return 1; }
  std::uint32_t nAddRef() override { return ++m_nRef; }
  std::uint32_t nRelease() override {
    if (--m_nRef == 0) {
      delete this;
      return 0;
    }
    return m_nRef;
  }

 private:
  std::uint32_t m_nRef = 0;
};

}  // namespace

TEST_F(Factory, ClientOpsCountThroughTheInterface) {
  NModule::RegisterClientConstructor(EClientClass::kEbics,
                                     NModule::ClientOpsFor<IFakeInterface>([](const SClientArgs&) -> void* {
                                       return static_cast<IFakeInterface*>(new CFakeInterfaceClient);
                                     }));
  auto* p = static_cast<IFakeInterface*>(m_pModule->pCreateObject(kKindEbics, m_pHost, 0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->nSlot0(), 1u);
  EXPECT_EQ(p->nAddRef(), 2u);  // the factory's one reference, plus this one
  EXPECT_EQ(p->nRelease(), 1u);
  EXPECT_EQ(p->nRelease(), 0u);
  EXPECT_EQ(CFakeInterfaceClient::s_nLive, 0);
}
