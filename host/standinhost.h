// The stand-in host application: the services a loaded WEBSERVICE module
// calls. It records every call with its slot number, in order, so that a test
// can check what the module asked for and when.
//
// Settings the host object answers come from Settings() (the program, then
// the environment, then a settings file). The host itself reads:
//   QUIRN_BROWSER                  program (and fixed arguments) that opens
//                                  URLs, run without a shell; when unset the
//                                  BROWSER environment variable, else xdg-open
//   QUIRN_PROTECTED_SETTINGS_KEY   key the protected settings store expects
// and the module reads GOOGLE_BUILTIN_APIKEY (base64) through the host object.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/hostsettings.h"
#include "host/hoststores.h"
#include "webservice/hostinterfaces.h"

class InterfModule;

namespace NHost {

// Record numbers of the operations that have no host slot number.
inline constexpr std::uint32_t kCallCurrentLanguage = 1001;
inline constexpr std::uint32_t kCallCompileFormula = 1002;
inline constexpr std::uint32_t kCallOpenUrl = 1003;

inline constexpr std::uint32_t kStandInHostVersion = 11;

struct SStandInHostConfig {
  std::string sNameAndVersion = "QUIRN 11.0.0";
  std::uint32_t nLanguage = 0x040C;   // French
  std::uint32_t dwFlags = 0;          // slot 84
  bool bResourcesKnown = false;       // slot 107's answer
  std::uint32_t dwRequestIdSeed = 0;  // 0: the machine's seed
  // Token and protected settings stores: files readable by the owner only
  // under this folder, or in memory when it is empty.
  std::string sStoreFolder;
};

class CStandInHost : public IHostServices {
 public:
  explicit CStandInHost(SStandInHostConfig config = {});
  ~CStandInHost() override;
  CStandInHost(const CStandInHost&) = delete;
  CStandInHost& operator=(const CStandInHost&) = delete;

  // IHostServices.
  void vAttachNotify() override;
  bool bResourcesKnown(const SModuleResources* hInstance) override;
  std::uint32_t dwHostFlags() override;
  void vSetupMessageFormatters(SMessageFormatterSetup* pSetup) override;
  const SModuleResources* hResourceInstance(std::uint32_t number, std::uint32_t flags) override;
  void vSecondNotify() override;
  void vGetNameAndVersion(std::string* pOut) override;
  IHostContext* pGetCurrentContext() override;
  void* pCreateObject(std::uint32_t kind, void* pHostObjectOrContext, CHostVariant* pParam) override;
  std::uint16_t nRequestCounter() override;
  std::uint32_t nCurrentLanguage() override;
  IFormula* pCompileFormula(const char* pszText, CHostVariant* pError) override;
  // Only http and https URLs; through the opener set by SetUrlOpener, the
  // command of setting QUIRN_BROWSER, of $BROWSER (run without a shell) or
  // xdg-open.
  bool bOpenUrl(const char* pszUrl) override;
  // Hands progress to the sink set by SetProgressSink (nothing otherwise).
  void vReportProgress(const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal) override;

  // The module whose factory serves kind 35 requests (not counted).
  void SetModule(InterfModule* pModule) { m_pModule = pModule; }
  // A new host object with one reference for the caller.
  IHostObject* pNewHostObject();
  CHostSettings& Settings() { return *m_pSettings; }
  CProtectedSettingsStore& ProtectedSettings() { return *m_pProtected; }
  CTokenStore& Tokens() { return *m_pTokens; }
  // Replaces the desktop opener (tests play the browser with it).
  void SetUrlOpener(std::function<bool(const std::string&)> fn);
  using FnProgress = std::function<void(const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal)>;
  void SetProgressSink(FnProgress fn);

  // The recorded calls, oldest first: at least the latest kMaxRecordedCalls.
  std::vector<std::uint32_t> aCalls() const;
  void ClearCalls();
  static constexpr std::size_t kMaxRecordedCalls = 4096;

 private:
  void Record(std::uint32_t nSlot);
  void* pCreateWebServiceClient(IHostObject* pHostObject, CHostVariant* pParam);

  SStandInHostConfig m_config;
  std::shared_ptr<CHostSettings> m_pSettings;
  CProtectedSettingsStore* m_pProtected;  // counted: one reference held here
  CTokenStore* m_pTokens;
  InterfModule* m_pModule = nullptr;
  std::atomic<std::uint16_t> m_nRequestCounter{0};
  mutable std::mutex m_mutex;
  std::vector<std::uint32_t> m_aCalls;
  std::function<bool(const std::string&)> m_fnOpenUrl;
  FnProgress m_fnProgress;
};

}  // namespace NHost
