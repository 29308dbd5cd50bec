// Loads a WEBSERVICE module as the host application does: dlopen, the one
// export pInitModule, and the version handshake.
#pragma once
#include <cstdint>
#include <string>

#include "webservice/module.h"

namespace NHost {

class CModuleLoader {
 public:
  CModuleLoader() = default;
  ~CModuleLoader();  // releases the module object, then unloads the library
  CModuleLoader(const CModuleLoader&) = delete;
  CModuleLoader& operator=(const CModuleLoader&) = delete;

  // False with a reason in sError when the library cannot be loaded, has no
  // pInitModule, returns no object or refuses the versions (the status
  // record's message). pHost must outlive this loader's module.
  bool bLoad(const std::string& sPath, IHostServices* pHost, std::uint32_t dwHostVersion = 11,
             std::uint32_t dwRequiredModuleVersion = 11);
  void Unload();

  InterfModule* pModule() const { return m_pModule; }
  const SModuleStatus& Status() const { return m_status; }
  const std::string& sError() const { return m_sError; }

 private:
  void* m_hLibrary = nullptr;
  const SModuleResources* m_pResources = nullptr;  // handed to the formatters by this module
  InterfModule* m_pModule = nullptr;
  SModuleStatus m_status{};
  std::string m_sError;
};

}  // namespace NHost
