/*
 * Checks the object made by NModule::pCreateModule: which code and path pairs it claims, the fixed
 * answers of its simple slots, its reference count, and how it takes the request-id seed from a
 * host. Each test releases the object it created. The host test also clears the bridge services
 * and formatters, so later tests start from an empty bridge.
 */
#include <gtest/gtest.h>

#include "foundation/requestid.h"
#include "host/standinhost.h"
#include "hostbridge/hostbridge.h"
#include "module/entry.h"
#include "module/module.h"

TEST(ModuleObject, IsModuleFor) {
  // Code 23 is claimed with no path at all. With code 1 only the file name counts, whatever its
  // folder, case, extension or lib prefix. A trailing version, a longer name, a folder of that
  // name or an empty path is refused.
  struct {
    std::uint32_t nCode;
    const char* pszPath;
    bool bResult;
  } cases[] = {
      {23, nullptr, true},
      {1, nullptr, false},
      {1, "WEBSERVICE.so", true},
      {1, "/opt/quirn/lib/webservice.SO", true},
      {1, "C:\\Quirn\\WebService.dll", true},
      {1, "mods/WEBSERVICE", true},
      {1, "libWEBSERVICE.so", true},
      {1,
       "W\xC9"
       "BSERVICE.so",
       true},  // accents ignored (Windows-1252 E acute)
      {1, "WEBSERVICE.so.11", false},
      {1, "WEBSERVICE2.so", false},
      {1, "WEBSERVICE/other.so", false},
      {1, "", false},
  };
  InterfModule* pModule = NModule::pCreateModule(nullptr, nullptr);
  for (const auto& c : cases)
    EXPECT_EQ(pModule->bIsModuleFor(c.nCode, c.pszPath), c.bResult) << (c.pszPath ? c.pszPath : "(null)");
  pModule->nRelease();
}

TEST(ModuleObject, TrivialSlotsAndCounting) {
  InterfModule* p = NModule::pCreateModule(nullptr, nullptr);
  EXPECT_STREQ(p->pszGetModuleName(), "WEBSERVICE");
  EXPECT_EQ(p->nSlot2(), 4u);
  // pOut starts out pointing at itself, so the test can see nSlot13 overwrite it with null.
  void* pOut = &pOut;
  EXPECT_EQ(p->nSlot13(nullptr, &pOut), 0u);
  EXPECT_EQ(pOut, nullptr);
  CHostVariant v("x");
  EXPECT_TRUE(p->bSlot18(&v));
  EXPECT_TRUE(v.bIsEmpty());
  EXPECT_EQ(p->pCreateForElement(5, nullptr), nullptr);
  // The object is created with one reference, so the count goes to 2 and then back down to 0.
  EXPECT_EQ(p->nAddRef(), 2u);
  EXPECT_EQ(p->nRelease(), 1u);
  EXPECT_EQ(p->nRelease(), 0u);
}

TEST(ModuleObject, RequestIdSeedFromTheHostContext) {
  NHost::SStandInHostConfig config;
  config.dwRequestIdSeed = 0x12345;
  NHost::CStandInHost host(config);
  InterfModule* p = NModule::pCreateModule(&host, nullptr);
  EXPECT_EQ(NRequestId::nSeed(), 1u);  // registration starts it at 1
  p->vInitRequestIds();
  EXPECT_EQ(NRequestId::nSeed(), 0x12345u);
  p->nRelease();
  NHostBridge::SetHostServices(nullptr);
  NHostBridge::SetFormatters(nullptr, nullptr);
}
