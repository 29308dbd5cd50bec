/*
 * Registers the module with the host in a fixed order and keeps the host's services, label and
 * formatters in the module-wide bridge.
 */
#include "module/entryregister.h"

#include <string>

#include "foundation/requestid.h"
#include "hostbridge/hostbridge.h"
#include "resources/stringtable.h"

namespace NModule {
namespace {

void SetupResources(IHostServices* pHost) {
  const SModuleResources* hInstance = NResources::pModuleResources();
  // A host that already knows the module's resource holder skips the formatter and probe setup
  // entirely.
  if (pHost->bResourcesKnown(hInstance)) return;
  NResources::SetReplaceProductName((pHost->dwHostFlags() & kHostFlagKeldBuilder) != 0);
  SMessageFormatterSetup setup;
  setup.hInstance = hInstance;
  pHost->vSetupMessageFormatters(&setup);
  // A formatter pointer the host leaves null falls back to the bridge's own.
  NHostBridge::SetFormatters(setup.pfnFormat ? setup.pfnFormat : NHostBridge::pfnFormatter(),
                             setup.pfnFormatText ? setup.pfnFormatText : NHostBridge::pfnFormatterText());
  if (!pHost->hResourceInstance(kProbeResourceNumber, 0)) pHost->hResourceInstance(kProbeResourceNumber, 127);
}

}  // namespace

void RegisterWithHost(IHostServices* pHost) {
  pHost->vAttachNotify();
  SetupResources(pHost);
  pHost->vSecondNotify();
  FetchHostLabel(pHost);
  NHostBridge::SetHostServices(pHost);
  // Seed 1 holds until CModule::vInitRequestIds reseeds from the host's current context.
  NRequestId::SetSeed(1);
}

void FetchHostLabel(IHostServices* pHost) {
  std::string sLabel;
  pHost->vGetNameAndVersion(&sLabel);
  NHostBridge::SetHostLabel(std::move(sLabel));
}

}  // namespace NModule
