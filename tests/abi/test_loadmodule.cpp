// A host written against include/webservice alone: it loads the built module
// the way the host application does and checks the handshake and the exports.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "webservice/ebics.h"
#include "webservice/hostinterfaces.h"
#include "webservice/module.h"

namespace {

// Fake host that appends one number per call to aCalls, so tests can compare the exact order in
// which the module calls its host. The comma expressions record first and then return. Four
// methods return fixed values without recording anything.
class CRecordingHost : public IHostServices {
 public:
  std::vector<int> aCalls;
  void vAttachNotify() override { aCalls.push_back(100); }
  bool bResourcesKnown(const SModuleResources*) override { return aCalls.push_back(107), false; }
  std::uint32_t dwHostFlags() override { return aCalls.push_back(84), 0; }
  void vSetupMessageFormatters(SMessageFormatterSetup* p) override {
    aCalls.push_back(93);
    // Keeps the module's resource table so that tests can load its strings afterwards.
    pResources = p->hInstance;
  }
  const SModuleResources* hResourceInstance(std::uint32_t, std::uint32_t) override {
    return aCalls.push_back(98), pResources;
  }
  void vSecondNotify() override { aCalls.push_back(32); }
  void vGetNameAndVersion(std::string* p) override {
    aCalls.push_back(26);
    *p = "ABI 1.0";
  }
  IHostContext* pGetCurrentContext() override { return aCalls.push_back(74), nullptr; }
  void* pCreateObject(std::uint32_t, void*, CHostVariant*) override { return aCalls.push_back(57), nullptr; }
  std::uint16_t nRequestCounter() override { return aCalls.push_back(53), 0; }
  std::uint32_t nCurrentLanguage() override { return 0x040C; }
  IFormula* pCompileFormula(const char*, CHostVariant*) override { return nullptr; }
  bool bOpenUrl(const char*) override { return false; }

  const SModuleResources* pResources = nullptr;
};

class CCountedHostObject : public IHostObject {
 public:
  explicit CCountedHostObject(IHostServices* p) : m_pServices(p) {}
  ~CCountedHostObject() override = default;
  std::uint32_t nAddRef() override { return ++nRef; }
  // Never deletes the object, because it lives on the test's stack. Only the count is checked.
  std::uint32_t nRelease() override { return --nRef; }  // lives on the test's stack
  IHostServices* pGetHostServices() override { return m_pServices; }
  std::uint32_t nGetLanguage() override { return 0x040C; }
  std::uint32_t dwGetSetting(const char*) override { return 0; }
  void vGetSettingText(std::string* p, const char*) override { p->clear(); }
  std::uint32_t nRef = 1;

 private:
  IHostServices* m_pServices;
};

class ModuleLibrary : public ::testing::Test {
 protected:
  // Each test loads a fresh copy of the module. RTLD_NOW makes unresolved symbols fail here rather
  // than at the first call.
  void SetUp() override {
    m_h = dlopen(WS_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_h, nullptr) << dlerror();
    m_pfnInit = reinterpret_cast<PFN_INIT_MODULE>(dlsym(m_h, "pInitModule"));
    ASSERT_NE(m_pfnInit, nullptr);
  }
  void TearDown() override {
    if (m_h) dlclose(m_h);
  }
  void* m_h = nullptr;
  PFN_INIT_MODULE m_pfnInit = nullptr;
};

// A 256-byte record prefilled with 0xAB, so that bytes the module writes can be told from
// untouched ones. It holds the size at offset 0, the host value at 4 and the required value at 12.
// Get reads a 32-bit value at any byte offset through memcpy.
struct SRecord {
  unsigned char ab[256];
  explicit SRecord(std::uint32_t nSize, std::uint32_t nHost, std::uint32_t nRequired) {
    std::memset(ab, 0xAB, sizeof ab);
    std::memcpy(ab, &nSize, 4);
    std::memcpy(ab + 4, &nHost, 4);
    std::memcpy(ab + 12, &nRequired, 4);
  }
  std::uint32_t Get(int nOffset) const {
    std::uint32_t n;
    std::memcpy(&n, ab + nOffset, 4);
    return n;
  }
  SModuleStatus* p() { return reinterpret_cast<SModuleStatus*>(ab); }
};

}  // namespace

// The accepted size is the declared size capped at 152: 300 gives 152 and 40 stays 40. When the
// required value exceeds 11, the module registers nothing with the host. In the 40-byte case, the
// message at offset 32 has 8 bytes: "Version" plus its terminator.
TEST_F(ModuleLibrary, HandshakeCases) {
  struct {
    std::uint32_t nSize, nHost, nRequired;
    std::uint32_t nAccepted;
    const char* pszMessage;  // null: no error
    bool bRegistered;
  } cases[] = {
      {300, 11, 11, 152, nullptr, true},
      {152, 11, 12, 152, "Version du module trop ancienne", false},
      {152, 3, 11, 152, "Version de l'application trop ancienne", true},
      {40, 11, 12, 40, "Version", false},
  };
  for (const auto& c : cases) {
    SRecord r(c.nSize, c.nHost, c.nRequired);
    CRecordingHost host;
    InterfModule* p = m_pfnInit(&host, r.p());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(r.Get(16), c.nAccepted);
    EXPECT_EQ(r.Get(20), 11u);
    if (c.pszMessage) {
      // The message code at 28 is written only when there is an error. Otherwise the fill pattern
      // survives.
      EXPECT_EQ(r.Get(28), 44040292u);
      EXPECT_STREQ(reinterpret_cast<const char*>(r.ab + 32), c.pszMessage);
    } else {
      EXPECT_EQ(r.Get(28), 0xABABABABu);
    }
    // Nothing beyond the accepted size may be written.
    for (std::size_t i = c.nAccepted; i < sizeof r.ab; ++i)
      ASSERT_EQ(r.ab[i], 0xAB) << c.nSize << " at " << i;
    EXPECT_EQ(host.aCalls.empty(), !c.bRegistered);
    EXPECT_EQ(p->nRelease(), 0u);
  }
}

TEST_F(ModuleLibrary, ModuleObjectWorks) {
  CRecordingHost host;
  SRecord r(152, 11, 11);
  InterfModule* p = m_pfnInit(&host, r.p());
  ASSERT_NE(p, nullptr);
  // The exact call order during setup, including two name-and-version requests.
  EXPECT_EQ(host.aCalls, (std::vector<int>{100, 107, 84, 93, 98, 32, 26, 26}));
  EXPECT_STREQ(p->pszGetModuleName(), "WEBSERVICE");
  EXPECT_TRUE(p->bSupportsKind(kKindWebServiceClient));
  EXPECT_TRUE(p->bSupportsKind(kKindEbics));
  EXPECT_FALSE(p->bSupportsKind(1));
  EXPECT_TRUE(p->bIsModuleFor(0, WS_MODULE_PATH));
  // An unsupported kind yields null.
  EXPECT_EQ(p->pCreateObject(1, nullptr, 0), nullptr);
  ASSERT_NE(host.pResources, nullptr);
  EXPECT_STREQ(host.pResources->pfnLoadString(7002), "Version du module trop ancienne");
  EXPECT_EQ(p->nAddRef(), 2u);
  EXPECT_EQ(p->nRelease(), 1u);
  EXPECT_EQ(p->nRelease(), 0u);
}

// A client made by the factory holds one reference for the caller and one on
// the host object, and gives both back at its last release.
TEST_F(ModuleLibrary, EbicsClientLifecycle) {
  CRecordingHost host;
  // Initialization also succeeds without a status record.
  InterfModule* p = m_pfnInit(&host, nullptr);
  ASSERT_NE(p, nullptr);
  CCountedHostObject hostObject(&host);
  auto* pEbics = static_cast<IEBICS*>(p->pCreateObject(kKindEbics, &hostObject, 0));
  ASSERT_NE(pEbics, nullptr);
  EXPECT_EQ(pEbics->nSlot0(), 1u);
  // Creating the client took one reference on the host object.
  EXPECT_EQ(hostObject.nRef, 2u);
  EXPECT_EQ(pEbics->nAddRef(), 2u);
  EXPECT_EQ(pEbics->nRelease(), 1u);
  EXPECT_EQ(pEbics->nRelease(), 0u);
  EXPECT_EQ(hostObject.nRef, 1u);
  p->nRelease();
}

// Only pInitModule leaves the library: the rest of its code is hidden.
TEST(ModuleSymbols, OnlyTheEntryIsExported) {
  // Lists the library's defined dynamic symbols. The types T/t, W/w and i count as functions, and
  // exactly one is expected.
  std::string sCommand = std::string("nm -D --defined-only '") + WS_MODULE_PATH + "' 2>&1";
  FILE* pipe = popen(sCommand.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> aFunctions;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    char szValue[64], szType[8], szName[900];
    if (std::sscanf(line, "%63s %7s %899s", szValue, szType, szName) != 3) continue;
    if (std::strchr("TtWwi", szType[0])) aFunctions.push_back(szName);
  }
  // A nonzero status means nm itself failed, so the list would prove nothing.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(aFunctions, std::vector<std::string>{"pInitModule"});
}
