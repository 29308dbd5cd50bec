// The module's own client classes, each registered by one line below as its
// layer provides a constructor, for example
//   RegisterIfAbsent(EClientClass::kEbics, ClientOpsFor<IEBICS>(&pNewEbicsClient));
#include "module/factoryregistry.h"

namespace NModule {
namespace {

[[maybe_unused]] void RegisterIfAbsent(EClientClass eClass, const SClientOps& ops) {
  if (!pClientConstructor(eClass)) RegisterClientConstructor(eClass, ops);
}

}  // namespace

void RegisterBuiltInClients() {
  // No client class is built into this module yet: until one is registered
  // here, the factory yields null for its kind.
}

}  // namespace NModule
