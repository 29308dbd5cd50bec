/*
 * Keeps the list of quirn's commands: each CQuirnCommand constructor, run for a static object in a
 * command's file, appends that object to the list, and All and Find read the list in the order the
 * objects were built.
 */
#include "quirn/commands.h"

#include <cstdio>

namespace {
// A function-local static is built on first use, so the list exists before any static
// CQuirnCommand in another file registers, whatever order those files are initialised in.
std::vector<const CQuirnCommand*>& Registry() {
  static std::vector<const CQuirnCommand*> a;
  return a;
}
}  // namespace

CQuirnCommand::CQuirnCommand(const char* name, const char* usage, PFN_QUIRN_COMMAND run, bool needsModule,
                             PFN_QUIRN_HELP help)
    : pszName(name), pszUsage(usage), pfnRun(run), bNeedsModule(needsModule), pfnHelp(help) {
  Registry().push_back(this);
}

// Delegates with a null help function, then sets the text, which PrintHelp prefers over the usage
// line.
CQuirnCommand::CQuirnCommand(const char* name, const char* usage, PFN_QUIRN_COMMAND run, bool needsModule,
                             const char* helpText)
    : CQuirnCommand(name, usage, run, needsModule, PFN_QUIRN_HELP{}) {
  pszHelpText = helpText;
}

// A help text replaces everything; without one, the usage line comes first and pfnHelp, if set,
// adds the details below it.
void CQuirnCommand::PrintHelp() const {
  if (pszHelpText) {
    std::fputs(pszHelpText, stdout);
    return;
  }
  std::printf("usage: quirn %s\n", pszUsage);
  if (pfnHelp) pfnHelp();
}

const std::vector<const CQuirnCommand*>& CQuirnCommand::All() { return Registry(); }

// Linear search by exact name; with two commands of one name the first registered wins, and an
// unknown name gives nullptr.
const CQuirnCommand* CQuirnCommand::Find(const std::string& sName) {
  for (const CQuirnCommand* p : Registry())
    if (sName == p->pszName) return p;
  return nullptr;
}
