#include "quirn/commands.h"

namespace {
std::vector<const CQuirnCommand*>& Registry() {
  static std::vector<const CQuirnCommand*> a;
  return a;
}
}  // namespace

CQuirnCommand::CQuirnCommand(const char* name, const char* usage, PFN_QUIRN_COMMAND run, bool needsModule,
                             const char* help)
    : pszName(name), pszUsage(usage), pfnRun(run), bNeedsModule(needsModule), pszHelp(help) {
  Registry().push_back(this);
}

const std::vector<const CQuirnCommand*>& CQuirnCommand::All() { return Registry(); }

const CQuirnCommand* CQuirnCommand::Find(const std::string& sName) {
  for (const CQuirnCommand* p : Registry())
    if (sName == p->pszName) return p;
  return nullptr;
}
