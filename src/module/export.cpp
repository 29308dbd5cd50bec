// The library's one export.
#include "module/entry.h"
#include "webservice/module.h"

// C linkage and default visibility keep the name unmangled and exported for the host to look up.
extern "C" __attribute__((visibility("default"))) InterfModule* pInitModule(IHostServices* pHostServices,
                                                                          SModuleStatus* pStatus) {
  return NModule::pCreateModule(pHostServices, pStatus);
}
