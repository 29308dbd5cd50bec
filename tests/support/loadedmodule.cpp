/*
 * Loads a module library with dlopen, asks its pInitModule entry for the module object with the
 * CStandInHost member as host, then takes a host object from that host. Each step stops at the
 * first failure and records why in m_sError.
 */
#include "tests/support/loadedmodule.h"

#include <dlfcn.h>

#include <cstdint>

namespace NTestSupport {

CLoadedModule::CLoadedModule(const char* pszPath) {
  m_pLibrary = dlopen(pszPath, RTLD_NOW | RTLD_LOCAL);
  if (!m_pLibrary) {
    m_sError = dlerror();
    return;
  }
  auto pfnInit = reinterpret_cast<PFN_INIT_MODULE>(dlsym(m_pLibrary, "pInitModule"));
  if (!pfnInit) {
    m_sError = "no pInitModule in " + std::string(pszPath);
    return;
  }
  m_pModule = pfnInit(&m_host, nullptr);
  if (!m_pModule) {
    m_sError = "pInitModule made no module";
    return;
  }
  m_pHostObject = m_host.pNewHostObject();
}

CLoadedModule::~CLoadedModule() {
  if (m_pHostObject) m_pHostObject->nRelease();
  if (m_pModule) m_pModule->nRelease();
  // Unloaded last, since releasing the module runs code that lives in the library.
  if (m_pLibrary) dlclose(m_pLibrary);
}

IClientWebService* CLoadedModule::pCreateWebServiceClient(CHostVariant* pParam) {
  return static_cast<IClientWebService*>(m_pModule->pCreateObject(kKindWebServiceClient, m_pHostObject,
                                                                  reinterpret_cast<std::uint64_t>(pParam)));
}

}  // namespace NTestSupport
