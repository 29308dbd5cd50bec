// The stand-in host of the quirn process and the host object its commands
// hand to the module's factory.
#pragma once
#include <string>

#include "host/standinhost.h"
#include "webservice/statusrecord.h"

namespace NQuirn {

NHost::CStandInHost& Host();
// quirn's folder under $XDG_CONFIG_HOME (or ~/.config); empty when there is
// no home. It holds settings.conf and the stores (created mode 0700 when a
// store is first written).
const std::string& sConfigFolder();
// One host object for the whole run (owned by quirn; add a reference to keep it).
IHostObject* pHostObject();
// The handshake record of the loaded module.
void SetModuleStatus(const SModuleStatus& status);
const SModuleStatus& ModuleStatus();

}  // namespace NQuirn
