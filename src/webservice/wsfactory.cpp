/*
 * Creates a REST client without throwing if allocation fails, sets its default method, and sets
 * the secure flag only when one is given.
 */
#include "webservice/wsfactory.h"

#include <new>

#include "webservice/clientwsrest.h"

namespace NWebService {

IClientWebService* pCreateRestClient(IHostObject* pHost, std::uint32_t nDefaultMethod,
                                     std::optional<bool> oSecure) {
  auto* p = new (std::nothrow) CClientWSRest(pHost);
  if (!p) return nullptr;
  p->SetMethod(static_cast<std::int32_t>(nDefaultMethod));
  // With no value given, SetSecure is not called and the client keeps its constructed setting.
  if (oSecure) p->SetSecure(*oSecure);
  return p;
}

}  // namespace NWebService
