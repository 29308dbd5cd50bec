/*
 * Reference-counted regional settings and host context. The context holds its own reference on the
 * settings from construction until its destructor, so the settings outlive the context. Each
 * object deletes itself when Release reaches zero.
 */
#include "host/hostcontext.h"

namespace NHost {

CRegionalSettings::CRegionalSettings(std::string sDateFormat, std::string sTimeFormat,
                                     std::uint32_t dwLocaleId)
    : m_sDate(std::move(sDateFormat)), m_sTime(std::move(sTimeFormat)), m_dwLocaleId(dwLocaleId) {}

void CRegionalSettings::Release() {
  if (--m_nRefCount == 0) delete this;
}

CHostContext::CHostContext(std::uint32_t dwSeed, CRegionalSettings* pRegional)
    : m_dwSeed(dwSeed), m_pRegional(pRegional) {
  if (m_pRegional) m_pRegional->AddRef();
}

CHostContext::~CHostContext() {
  if (m_pRegional) m_pRegional->Release();
}

void CHostContext::Release() {
  if (--m_nRefCount == 0) delete this;
}

IRegionalSettings* CHostContext::pGetRegionalSettings() {
  if (!m_pRegional) return nullptr;
  // The caller receives a reference of its own and must Release it.
  m_pRegional->AddRef();
  return m_pRegional;
}

}  // namespace NHost
