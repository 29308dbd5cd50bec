#include "quirn/quirnhost.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace NQuirn {
namespace {

std::string sMakeConfigFolder() {
  if (const char* psz = std::getenv("XDG_CONFIG_HOME"); psz && *psz) return std::string(psz) + "/quirn";
  if (const char* psz = std::getenv("HOME"); psz && *psz) return std::string(psz) + "/.config/quirn";
  return {};
}

SModuleStatus g_status{};

struct SHostObjectRelease {
  void operator()(IHostObject* p) const { p->nRelease(); }
};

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
  static std::unique_ptr<IHostObject, SHostObjectRelease> p(Host().pNewHostObject());
  return p.get();
}

}  // namespace NQuirn

namespace NQuirn {
void SetModuleStatus(const SModuleStatus& status) { g_status = status; }
const SModuleStatus& ModuleStatus() { return g_status; }
}  // namespace NQuirn
