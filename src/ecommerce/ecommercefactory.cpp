/*
 * Creates the two shop connectors without throwing on allocation failure. Each new object starts
 * unreferenced and takes its own reference on the host.
 */
#include "ecommerce/ecommercefactory.h"

#include <new>

#include "ecommerce/magentoclient.h"
#include "ecommerce/prestashopclient.h"

namespace NECommerce {

IClientWebSrvECommerce* pCreatePrestashopClient(IHostObject* pHost) {
  return new (std::nothrow) CClientPrestashop(pHost);
}

IClientWebSrvECommerce* pCreateMagentoClient(IHostObject* pHost) {
  return new (std::nothrow) CClientMagento(pHost);
}

}  // namespace NECommerce
