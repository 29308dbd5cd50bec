// The EBICS client as the host sees it: every operation of the interface
// runs the client's own inside a guard, so that no exception (a file that
// cannot be read, memory that cannot be had) ever leaves the module; a
// failure comes back as the error in the result variant, or as an empty or
// false answer from the operations that have none.
#pragma once
#include <memory>

#include "webservice/ebics.h"
#include "webservice/hostinterfaces.h"

namespace NEbics {

class CEBICS;

// A client with a reference count of 0 (the caller adds the first); null
// when out of memory.
IEBICS* pNewGuardedClient(IHostObject* pHost);

}  // namespace NEbics
