/*
 * Keeps one ops slot per client class in a value-initialised array, so every slot starts empty.
 * Registering overwrites a slot, and lookup returns it only when all three function pointers are
 * set. pNewClient builds an object and adds the caller's reference.
 */
#include "module/factoryregistry.h"

#include <array>

namespace NModule {
namespace {

std::array<SClientOps, static_cast<std::size_t>(EClientClass::kCount)>& Registry() {
  static std::array<SClientOps, static_cast<std::size_t>(EClientClass::kCount)> a{};
  return a;
}

bool bComplete(const SClientOps& ops) { return ops.pfnCreate && ops.pfnAddRef && ops.pfnRelease; }

}  // namespace

void RegisterClientConstructor(EClientClass eClass, const SClientOps& ops) {
  if (eClass >= EClientClass::kCount) return;
  Registry()[static_cast<std::size_t>(eClass)] = ops;
}

const SClientOps* pClientConstructor(EClientClass eClass) {
  if (eClass >= EClientClass::kCount) return nullptr;
  const SClientOps& ops = Registry()[static_cast<std::size_t>(eClass)];
  return bComplete(ops) ? &ops : nullptr;
}

void* pNewClient(EClientClass eClass, const SClientArgs& args) {
  const SClientOps* pOps = pClientConstructor(eClass);
  if (!pOps) return nullptr;
  void* p = pOps->pfnCreate(args);
  // A new object starts at count 0, so this call brings it to 1.
  if (p) pOps->pfnAddRef(p);
  return p;
}

}  // namespace NModule
