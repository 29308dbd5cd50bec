// Construction of the EBICS client for the module's factory (kind 73).
#pragma once
#include "webservice/ebics.h"
#include "webservice/hostinterfaces.h"

namespace NEbics {

// A new client with a reference count of 0 (the caller adds the first
// reference); it keeps its own reference on pHost. Null when out of memory.
IEBICS* pCreateEbicsClient(IHostObject* pHost);

}  // namespace NEbics
