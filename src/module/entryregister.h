// Registration of the module with the host's services, in the order the host
// expects: attach, resources and message formatters, second notification,
// name-and-version text, then the module-wide pointers and the request-id seed.
#pragma once
#include "webservice/hostinterfaces.h"

namespace NModule {

// The string-table number whose holder the module asks the host for.
inline constexpr std::uint32_t kProbeResourceNumber = 7001;
inline constexpr std::uint32_t kHostFlagKeldBuilder = 0x1000;

void RegisterWithHost(IHostServices* pHost);
// The host's name-and-version text into the module-wide log label.
void FetchHostLabel(IHostServices* pHost);

}  // namespace NModule
