// Construction of the e-commerce connectors for the module's factory (kind 70).
#pragma once
#include "webservice/ecommerce.h"
#include "webservice/hostinterfaces.h"

namespace NECommerce {

// A new connector with a reference count of 0 (the caller adds the first
// reference); it keeps its own reference on pHost. Null when out of memory.
IClientWebSrvECommerce* pCreatePrestashopClient(IHostObject* pHost);
IClientWebSrvECommerce* pCreateMagentoClient(IHostObject* pHost);

}  // namespace NECommerce
