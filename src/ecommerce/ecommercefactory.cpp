#include "ecommerce/ecommercefactory.h"

#include <new>

#include "ecommerce/prestashopclient.h"

namespace NECommerce {

IClientWebSrvECommerce* pCreatePrestashopClient(IHostObject* pHost) {
  return new (std::nothrow) CClientPrestashop(pHost);
}

}  // namespace NECommerce
