// Construction of the web service clients for the module's factory (kind 35).
#pragma once
#include <cstdint>
#include <optional>

#include "webservice/clientwebservice.h"
#include "webservice/hostinterfaces.h"

namespace NWebService {

// A new REST client with its count at 0 (the factory adds the caller's
// reference). nDefaultMethod 1 keeps GET; oSecure, when given, sets the
// secure-transport flag.
IClientWebService* pCreateRestClient(IHostObject* pHost, std::uint32_t nDefaultMethod,
                                     std::optional<bool> oSecure);

}  // namespace NWebService
