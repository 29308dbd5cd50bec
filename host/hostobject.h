// The host object the stand-in host hands to every client: settings by key,
// the host's language, atomic reference counting (the OAuth 2 step and
// threaded hosts release it from other threads too).
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "host/hostsettings.h"
#include "webservice/hostinterfaces.h"

namespace NHost {

class CStandInHostObject : public IHostObject {
 public:
  // Starts with one reference for the creator.
  CStandInHostObject(IHostServices* pServices, std::shared_ptr<const CHostSettings> pSettings,
                     std::uint32_t nLanguage);

  std::uint32_t nAddRef() override;
  std::uint32_t nRelease() override;
  IHostServices* pGetHostServices() override { return m_pServices; }
  std::uint32_t nGetLanguage() override { return m_nLanguage; }
  std::uint32_t dwGetSetting(const char* pszKey) override;
  void vGetSettingText(std::string* pOut, const char* pszKey) override;

  std::uint32_t nRefCount() const { return m_nRefCount.load(); }

 private:
  ~CStandInHostObject() override = default;

  std::atomic<std::uint32_t> m_nRefCount{1};
  IHostServices* m_pServices;
  std::shared_ptr<const CHostSettings> m_pSettings;
  std::uint32_t m_nLanguage;
};

}  // namespace NHost
