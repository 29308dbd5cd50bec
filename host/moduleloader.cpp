#include "host/moduleloader.h"

#include <dlfcn.h>

#include <cstring>

#include "host/hostformatters.h"

namespace NHost {

CModuleLoader::~CModuleLoader() { Unload(); }

void CModuleLoader::Unload() {
  if (m_pModule) m_pModule->nRelease();
  m_pModule = nullptr;
  // The formatters must not read the texts of a library that is gone.
  if (m_pResources && pFormatterResources() == m_pResources) SetFormatterResources(nullptr);
  m_pResources = nullptr;
  if (m_hLibrary) dlclose(m_hLibrary);
  m_hLibrary = nullptr;
}

bool CModuleLoader::bLoad(const std::string& sPath, IHostServices* pHost, std::uint32_t dwHostVersion,
                          std::uint32_t dwRequiredModuleVersion) {
  Unload();
  m_sError.clear();
  // The module keeps process-wide tables (kept connections, shared OAuth
  // listeners), so its code stays mapped until the process ends; dlclose then
  // only drops the handle.
  m_hLibrary = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!m_hLibrary) {
    const char* psz = dlerror();
    m_sError = psz ? psz : "cannot load " + sPath;
    return false;
  }
  auto pfnInit = reinterpret_cast<PFN_INIT_MODULE>(dlsym(m_hLibrary, "pInitModule"));
  if (!pfnInit) {
    m_sError = sPath + " does not export pInitModule";
    Unload();
    return false;
  }
  std::memset(&m_status, 0, sizeof m_status);
  m_status.dwSize = sizeof m_status;
  m_status.dwHostVersion = dwHostVersion;
  m_status.dwRequiredModuleVersion = dwRequiredModuleVersion;
  const SModuleResources* pBefore = pFormatterResources();
  m_pModule = pfnInit(pHost, &m_status);
  if (pFormatterResources() != pBefore) m_pResources = pFormatterResources();
  if (!m_pModule) {
    m_sError = "pInitModule returned no module object";
    Unload();
    return false;
  }
  if (m_status.dwErrorCode != 0) {
    m_status.szMessage[sizeof m_status.szMessage - 1] = '\0';
    m_sError = m_status.szMessage;
    Unload();
    return false;
  }
  return true;
}

}  // namespace NHost
