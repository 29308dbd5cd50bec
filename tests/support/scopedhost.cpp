/*
 * Installs a CStandInHost as the host bridge's services, formatters and host label for the life of
 * the object, after saving what the bridge held before. The destructor puts each saved value back
 * and releases the host object taken in the constructor, so nested fixtures leave the bridge as
 * they found it.
 */
#include "tests/support/scopedhost.h"

#include "host/hostformatters.h"
#include "hostbridge/hostbridge.h"
#include "resources/stringtable.h"

namespace NTestSupport {

CScopedHost::CScopedHost(NHost::SStandInHostConfig config)
    : m_host(std::move(config)),
      m_pHostObject(m_host.pNewHostObject()),
      m_pPreviousServices(NHostBridge::pHostServices()),
      m_pfnPreviousFormat(NHostBridge::pfnFormatter()),
      m_pfnPreviousFormatText(NHostBridge::pfnFormatterText()),
      m_pPreviousResources(NHost::pFormatterResources()),
      m_sPreviousLabel(NHostBridge::sHostLabel()) {
  SMessageFormatterSetup setup;
  setup.hInstance = NResources::pModuleResources();
  m_host.vSetupMessageFormatters(&setup);
  NHostBridge::SetFormatters(setup.pfnFormat, setup.pfnFormatText);
  std::string sLabel;
  m_host.vGetNameAndVersion(&sLabel);
  NHostBridge::SetHostLabel(sLabel);
  NHostBridge::SetHostServices(&m_host);
  // Clears the calls recorded during setup, so a test sees only its own.
  m_host.ClearCalls();
}

CScopedHost::~CScopedHost() {
  NHostBridge::SetHostServices(m_pPreviousServices);
  NHostBridge::SetFormatters(m_pfnPreviousFormat, m_pfnPreviousFormatText);
  NHostBridge::SetHostLabel(m_sPreviousLabel);
  NHost::SetFormatterResources(m_pPreviousResources);
  m_pHostObject->nRelease();
}

}  // namespace NTestSupport
