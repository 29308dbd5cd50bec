/*
 * Each accessor builds its object on the first call as a function-local static. So the config
 * folder exists before the host that stores into it, and the host exists before its host object.
 */
#include "quirn/quirnhost.h"

#include <cstdlib>
#include <string>

#include "quirn/released.h"

namespace NQuirn {
namespace {

std::string sMakeConfigFolder() {
  if (const char* psz = std::getenv("XDG_CONFIG_HOME"); psz && *psz) return std::string(psz) + "/quirn";
  if (const char* psz = std::getenv("HOME"); psz && *psz) return std::string(psz) + "/.config/quirn";
  return {};
}

// Holds the last status passed to SetModuleStatus, and is value-initialized until then.
SModuleStatus g_status{};

}  // namespace

const std::string& sConfigFolder() {
  static const std::string s = sMakeConfigFolder();
  return s;
}

NHost::CStandInHost& Host() {
  static NHost::CStandInHost host([] {
    NHost::SStandInHostConfig config;
    config.sStoreFolder = sConfigFolder();
    return config;
  }());
  return host;
}

IHostObject* pHostObject() {
  static PReleased<IHostObject> p(Host().pNewHostObject());
  return p.get();
}

}  // namespace NQuirn

namespace NQuirn {
void SetModuleStatus(const SModuleStatus& status) { g_status = status; }
const SModuleStatus& ModuleStatus() { return g_status; }
}  // namespace NQuirn
