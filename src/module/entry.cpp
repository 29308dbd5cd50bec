#include "module/entry.h"

#include <memory>

#include "module/entryhandshake.h"
#include "module/entryregister.h"
#include "module/factoryregistry.h"
#include "module/modulewebservice.h"

namespace NModule {

namespace {

InterfModule* pBuildModule(IHostServices* pHostServices, SModuleStatus* pStatus) {
  RegisterBuiltInClients();
  auto pModule = std::make_unique<CModuleWebService>(pHostServices);
  bool bRegister = pHostServices != nullptr;
  if (pStatus) {
    WriteAcceptance(pStatus);
    if (!bModuleVersionAccepted(pStatus)) {
      WriteVersionFailure(pStatus, kModuleTooOld);
      bRegister = false;
    }
  }
  if (bRegister) RegisterWithHost(pHostServices);
  if (pStatus) {
    WriteAcceptance(pStatus);
    if (!bHostVersionAccepted(pStatus)) WriteVersionFailure(pStatus, kHostTooOld);
  }
  // A host that refused our version hears nothing more from the module.
  if (bRegister) FetchHostLabel(pHostServices);
  return pModule.release();
}

}  // namespace

// Nothing may escape to the host: an allocation failure yields no object.
InterfModule* pCreateModule(IHostServices* pHostServices, SModuleStatus* pStatus) {
  try {
    return pBuildModule(pHostServices, pStatus);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace NModule
