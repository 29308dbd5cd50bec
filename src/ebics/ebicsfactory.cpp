#include "ebics/ebicsfactory.h"

#include <new>

#include "ebics/ebicsclient.h"

namespace NEbics {

IEBICS* pCreateEbicsClient(IHostObject* pHost) { return new (std::nothrow) CEBICS(pHost); }

}  // namespace NEbics
