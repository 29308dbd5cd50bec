/*
 * Reference-counted host object. It answers setting lookups from a shared settings store and
 * reports the language and services it was built with.
 */
#include "host/hostobject.h"

namespace NHost {

CStandInHostObject::CStandInHostObject(IHostServices* pServices,
                                       std::shared_ptr<const CHostSettings> pSettings,
                                       std::uint32_t nLanguage)
    : m_pServices(pServices), m_pSettings(std::move(pSettings)), m_nLanguage(nLanguage) {}

std::uint32_t CStandInHostObject::nAddRef() { return ++m_nRefCount; }

std::uint32_t CStandInHostObject::nRelease() {
  // The result comes from the local copy because members must not be read after delete.
  std::uint32_t n = --m_nRefCount;
  if (n == 0) delete this;
  return n;
}

std::uint32_t CStandInHostObject::dwGetSetting(const char* pszKey) {
  return pszKey ? m_pSettings->dwGet(pszKey) : 0;
}

void CStandInHostObject::vGetSettingText(std::string* pOut, const char* pszKey) {
  if (!pOut) return;
  *pOut = pszKey ? m_pSettings->sGet(pszKey) : std::string();
}

}  // namespace NHost
