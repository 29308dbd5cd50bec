// The stand-in host's context object and regional settings (French defaults:
// day/month/year dates and 24-hour times).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "webservice/hostinterfaces.h"

namespace NHost {

inline constexpr std::uint32_t kLanguageFrench = 0x040C;

class CRegionalSettings : public IRegionalSettings {
 public:
  // One reference for the creator.
  CRegionalSettings(std::string sDateFormat, std::string sTimeFormat, std::uint32_t dwLocaleId);
  void Release() override;
  void AddRef() { ++m_nRefCount; }
  // Null when the date picture is empty (the locale's short date).
  const char* pszDateFormat() override { return m_sDate.empty() ? nullptr : m_sDate.c_str(); }
  const char* pszTimeFormat() override { return m_sTime.c_str(); }
  std::uint32_t dwLocaleId() override { return m_dwLocaleId; }

 private:
  ~CRegionalSettings() override = default;
  std::atomic<std::uint32_t> m_nRefCount{1};
  std::string m_sDate, m_sTime;
  std::uint32_t m_dwLocaleId;
};

class CHostContext : public IHostContext {
 public:
  CHostContext(std::uint32_t dwSeed, CRegionalSettings* pRegional);  // keeps a reference on pRegional
  void Release() override;
  std::uint32_t dwRequestIdSeed() override { return m_dwSeed; }
  IRegionalSettings* pGetRegionalSettings() override;

 private:
  ~CHostContext() override;
  std::atomic<std::uint32_t> m_nRefCount{1};
  std::uint32_t m_dwSeed;
  CRegionalSettings* m_pRegional;
};

}  // namespace NHost
