#include "module/entry.h"

namespace NModule {
InterfModule* pCreateModule(IHostServices*, SModuleStatus*) { return nullptr; }
}  // namespace NModule
