/*
 * Prints the module's name, its version from the host's module status, and whether the module
 * supports each object kind listed in kKinds. Any argument at all is a usage error. The
 * namespace-scope g_info object pairs the command name "info" with RunInfo, a one-line summary and
 * the longer help text.
 */
#include <cstdint>
#include <cstdio>

#include "quirn/commands.h"
#include "quirn/quirnhost.h"
#include "webservice/module.h"

namespace {

struct SKindName {
  std::uint32_t nKind;
  const char* pszName;
};
constexpr SKindName kKinds[] = {
    {kKindWebServiceClient, "web service client (REST, SOAP)"},
    {kKindGoogleApi, "Google API (Maps, Translate)"},
    {kKindECommerce, "e-commerce connector (Magento, PrestaShop)"},
    {kKindEbics, "EBICS client"},
};

int RunInfo(SQuirnContext& ctx) {
  if (!ctx.aArgs.empty()) {
    std::fprintf(stderr, "usage: quirn info\n");
    return kExitUsage;
  }
  InterfModule* p = ctx.pModule;
  std::printf("module: %s\n", p->pszGetModuleName());
  std::printf("version: %u\n", NQuirn::ModuleStatus().dwModuleVersion);
  std::printf("kinds:\n");
  // The module is asked about each listed kind in turn, so kinds missing from kKinds are never
  // reported; names are padded to 44 columns so the status column lines up.
  for (const SKindName& k : kKinds)
    std::printf("  %2u %-44s %s\n", k.nKind, k.pszName,
                p->bSupportsKind(k.nKind) ? "supported" : "not supported");
  return kExitOk;
}

const CQuirnCommand g_info(
    "info", "info                   the module's name, version and object kinds", &RunInfo, true,
    "usage: quirn info\n\nPrints the module's name, version and the object kinds its factory\n"
    "makes; takes no options.\n\nexample:\n  quirn info\n");

}  // namespace
