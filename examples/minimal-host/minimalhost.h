// The smallest useful host of the WEBSERVICE module: the host services the
// module calls, a host object that answers settings from the environment, and
// the loading of the module with its version handshake.
#pragma once
#include <webservice/hostinterfaces.h>
#include <webservice/module.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace minimal {

// guide: host-services
class CHostServices : public IHostServices {
 public:
  void vAttachNotify() override {}
  bool bResourcesKnown(const SModuleResources*) override { return false; }
  std::uint32_t dwHostFlags() override { return 0; }
  // The module hands over its string table; the host answers with the two
  // functions that turn a message number and its values into text.
  void vSetupMessageFormatters(SMessageFormatterSetup* pSetup) override;
  const SModuleResources* hResourceInstance(std::uint32_t, std::uint32_t) override;
  void vSecondNotify() override {}
  void vGetNameAndVersion(std::string* pOut) override { *pOut = "MINIMAL-HOST 1.0"; }
  IHostContext* pGetCurrentContext() override { return nullptr; }  // no regional settings: defaults
  void* pCreateObject(std::uint32_t nKind, void* pHostObject, CHostVariant* pParam) override;
  std::uint16_t nRequestCounter() override { return ++m_nCounter; }
  std::uint32_t nCurrentLanguage() override { return 0x040C; }  // French
  IFormula* pCompileFormula(const char*, CHostVariant* pError) override;
  bool bOpenUrl(const char*) override { return false; }  // no browser: no interactive OAuth 2

  void SetModule(InterfModule* pModule) { m_pModule = pModule; }

 private:
  InterfModule* m_pModule = nullptr;
  std::atomic<std::uint16_t> m_nCounter{0};
};
// guide: end

// guide: host-object
// Every client keeps a reference on its host object and reads its settings
// through it, from whatever thread the client runs on.
class CHostObject : public IHostObject {
 public:
  explicit CHostObject(IHostServices* pServices) : m_pServices(pServices) {}
  std::uint32_t nAddRef() override { return ++m_nRefs; }
  std::uint32_t nRelease() override {
    std::uint32_t n = --m_nRefs;
    if (n == 0) delete this;
    return n;
  }
  IHostServices* pGetHostServices() override { return m_pServices; }
  std::uint32_t nGetLanguage() override { return 0x040C; }
  // Settings come from the environment: EBICS_TIMEOUT=10 minimal-host ...
  std::uint32_t dwGetSetting(const char* pszKey) override;
  void vGetSettingText(std::string* pOut, const char* pszKey) override;

 private:
  ~CHostObject() override = default;
  std::atomic<std::uint32_t> m_nRefs{1};
  IHostServices* m_pServices;
};
// guide: end

// Loads the module, runs the handshake and keeps the module object until
// Unload (or destruction). The host services must outlive it.
class CModule {
 public:
  ~CModule() { Unload(); }
  bool bLoad(const std::string& sPath, IHostServices* pHost, std::string& sError);
  void Unload();
  InterfModule* operator->() const { return m_pModule; }
  InterfModule* pGet() const { return m_pModule; }

 private:
  void* m_hLibrary = nullptr;
  InterfModule* m_pModule = nullptr;
};

// Module texts are in the host's ANSI code page (Windows-1252): UTF-8 for a terminal.
std::string sUtf8(const std::string& sAnsi);

}  // namespace minimal
