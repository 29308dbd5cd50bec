// Construction of the module object (the body of pInitModule).
#pragma once
#include "webservice/module.h"

namespace NModule {
InterfModule* pCreateModule(IHostServices* pHostServices, SModuleStatus* pStatus);
}
