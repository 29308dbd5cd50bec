#include "ebics/ebicsfactory.h"

#include "ebics/ebicsboundary.h"

namespace NEbics {

// The host gets the client behind its guard: no exception crosses the module's edge.
IEBICS* pCreateEbicsClient(IHostObject* pHost) { return pNewGuardedClient(pHost); }

}  // namespace NEbics
