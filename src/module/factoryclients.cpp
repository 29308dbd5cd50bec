// The module's own client classes, each registered by one line below as its
// layer provides a constructor, for example
//   RegisterIfAbsent(EClientClass::kEbics, ClientOpsFor<IEBICS>(&pNewEbicsClient));
#include "ebics/ebicsfactory.h"
#include "ecommerce/ecommercefactory.h"
#include "google/googleapi.h"
#include "module/factoryregistry.h"
#include "webservice/clientwssoap.h"
#include "webservice/wsfactory.h"

namespace NModule {
namespace {

// A class gets the built-in constructor only if it has no complete ops yet. So constructors
// registered earlier, for example by tests, survive, and repeated calls of RegisterBuiltInClients
// change nothing.
void RegisterIfAbsent(EClientClass eClass, const SClientOps& ops) {
  if (!pClientConstructor(eClass)) RegisterClientConstructor(eClass, ops);
}

}  // namespace

// Classes not registered here yet yield null from the factory.
void RegisterBuiltInClients() {
  // Each lambda captures nothing, so it converts to the plain function pointer ClientOpsFor takes,
  // and it forwards only the arguments its class uses; EBICS takes just the host object.
  RegisterIfAbsent(EClientClass::kEbics, ClientOpsFor<IEBICS>([](const SClientArgs& args) -> void* {
                     return NEbics::pCreateEbicsClient(args.pHost);
                   }));
  // The Google client gets the key text and the case-insensitive API-key flag worked out by
  // SplitGoogleParam.
  RegisterIfAbsent(EClientClass::kGoogleApi, ClientOpsFor<IGoogleApi>([](const SClientArgs& args) -> void* {
                     return NGoogleApi::pCreateGoogleApi(args.pHost, args.sKey, args.bApiKey);
                   }));
  // REST gets both the default method and the secure flag; SOAP below gets only the secure flag.
  RegisterIfAbsent(EClientClass::kWSRest,
                   ClientOpsFor<IClientWebService>([](const SClientArgs& args) -> void* {
                     return NWebService::pCreateRestClient(args.pHost, args.nDefaultMethod, args.oSecure);
                   }));
  // Both e-commerce classes are handed out through the same interface; DecideECommerceKind picks
  // between them.
  RegisterIfAbsent(EClientClass::kPrestashop,
                   ClientOpsFor<IClientWebSrvECommerce>([](const SClientArgs& args) -> void* {
                     return NECommerce::pCreatePrestashopClient(args.pHost);
                   }));
  RegisterIfAbsent(EClientClass::kMagento,
                   ClientOpsFor<IClientWebSrvECommerce>([](const SClientArgs& args) -> void* {
                     return NECommerce::pCreateMagentoClient(args.pHost);
                   }));
  RegisterIfAbsent(EClientClass::kWSSoap,
                   ClientOpsFor<IClientWebService>([](const SClientArgs& args) -> void* {
                     return NWebService::pCreateSoapClient(args.pHost, args.oSecure);
                   }));
}

}  // namespace NModule
