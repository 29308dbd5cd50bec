// Constructors of the client classes, looked up by the factory. The client
// layers sit below the module's entry, so the entry registers them (see
// RegisterBuiltInClients); tests may register their own.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "module/factorydecision.h"
#include "webservice/hostinterfaces.h"

namespace NModule {

// What a constructor receives besides the host object.
struct SClientArgs {
  IHostObject* pHost = nullptr;
  std::uint32_t nDefaultMethod = NHostBridge::kMethodNotSet;  // web service clients
  std::optional<bool> oSecure;                                // web service clients
  std::string sKey;                                           // Google API
  bool bApiKey = false;                                       // Google API
};

// pfnCreate returns a new object whose reference count is 0 (or null); the
// factory then adds the references it hands out through pfnAddRef.
struct SClientOps {
  void* (*pfnCreate)(const SClientArgs& args) = nullptr;
  std::uint32_t (*pfnAddRef)(void* pObject) = nullptr;
  std::uint32_t (*pfnRelease)(void* pObject) = nullptr;
};

// The ops of a client handed out as interface TInterface (which has nAddRef
// and nRelease): pfnCreate must return the object as a TInterface*, cast to
// void*, so that the host and these ops see the same pointer. Example:
//   ClientOpsFor<IEBICS>([](const SClientArgs& a) -> void* {
//     return static_cast<IEBICS*>(new CEBICS(a.pHost)); })
template <class TInterface>
SClientOps ClientOpsFor(void* (*pfnCreate)(const SClientArgs& args)) {
  return {pfnCreate, [](void* p) { return static_cast<TInterface*>(p)->nAddRef(); },
          [](void* p) { return static_cast<TInterface*>(p)->nRelease(); }};
}

// Replaces the constructor of a class; empty ops remove it. Called from the
// host's thread before objects are made (no lock).
void RegisterClientConstructor(EClientClass eClass, const SClientOps& ops);
// Null when the class has no complete constructor.
const SClientOps* pClientConstructor(EClientClass eClass);
// Registers the module's own client classes where none is registered yet.
void RegisterBuiltInClients();

// A new client with one reference for the caller, or null.
void* pNewClient(EClientClass eClass, const SClientArgs& args);

}  // namespace NModule
