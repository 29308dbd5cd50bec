#include "quirn/quirnhost.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace NQuirn {
namespace {

// $XDG_CONFIG_HOME/quirn (or ~/.config/quirn), created private when missing.
std::string sConfigFolder() {
  std::string sBase;
  if (const char* psz = std::getenv("XDG_CONFIG_HOME"); psz && *psz) {
    sBase = psz;
  } else if (const char* pszHome = std::getenv("HOME"); pszHome && *pszHome) {
    sBase = std::string(pszHome) + "/.config";
  } else {
    return {};
  }
  mkdir(sBase.c_str(), 0700);
  std::string sFolder = sBase + "/quirn";
  if (mkdir(sFolder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return sFolder;
}

SModuleStatus g_status{};

struct SHostObjectRelease {
  void operator()(IHostObject* p) const { p->nRelease(); }
};

}  // namespace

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
