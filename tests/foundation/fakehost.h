// A minimal host for the foundation tests: a request counter and a current
// context with optional regional settings; counts the releases it receives.
#pragma once
#include <string>

#include "webservice/hostinterfaces.h"

// Regional settings whose formats and locale id are set through public fields. Null formats are
// returned as they are, and each Release only counts up.
class CFakeRegional : public IRegionalSettings {
 public:
  const char* m_pszDate = nullptr;
  const char* m_pszTime = nullptr;
  std::uint32_t m_dwLocale = 0x040C;
  int m_nReleases = 0;
  void Release() override { ++m_nReleases; }
  const char* pszDateFormat() override { return m_pszDate; }
  const char* pszTimeFormat() override { return m_pszTime; }
  std::uint32_t dwLocaleId() override { return m_dwLocale; }
};

// Context returning whatever regional settings the test puts in m_pRegional (null unless set) and
// a fixed request id seed.
class CFakeContext : public IHostContext {
 public:
  IRegionalSettings* m_pRegional = nullptr;
  int m_nReleases = 0;
  void Release() override { ++m_nReleases; }
  std::uint32_t dwRequestIdSeed() override { return 0x12345; }
  IRegionalSettings* pGetRegionalSettings() override { return m_pRegional; }
};

class CFakeHost : public IHostServices {
 public:
  // nRequestCounter returns the current value, then increments it. The first call gives 0x1FF, the
  // next 0x200, and the count wraps at 16 bits.
  std::uint16_t m_nCounter = 0x1FF;
  CFakeContext m_context;
  CFakeRegional m_defaultRegional;  // object kind 47
  void vAttachNotify() override {}
  bool bResourcesKnown(const SModuleResources*) override { return false; }
  std::uint32_t dwHostFlags() override { return 0; }
  void vSetupMessageFormatters(SMessageFormatterSetup*) override {}
  const SModuleResources* hResourceInstance(std::uint32_t, std::uint32_t) override { return nullptr; }
  void vSecondNotify() override {}
  void vGetNameAndVersion(std::string*) override {}
  IHostContext* pGetCurrentContext() override { return &m_context; }
  // Only the regional-settings kind gives an object, always the same member, so every release of a
  // created instance lands on m_defaultRegional's counter. Other kinds get null.
  void* pCreateObject(std::uint32_t kind, void*, CHostVariant*) override {
    return kind == kHostKindRegionalSettings ? static_cast<IRegionalSettings*>(&m_defaultRegional) : nullptr;
  }
  std::uint16_t nRequestCounter() override { return m_nCounter++; }
  std::uint32_t nCurrentLanguage() override { return 0x040C; }
  // Compiling always yields null and never touches the error variant.
  IFormula* pCompileFormula(const char*, CHostVariant*) override { return nullptr; }
  bool bOpenUrl(const char*) override { return false; }
};
