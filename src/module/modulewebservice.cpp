/*
 * Dispatches the host's object requests by kind. The decision functions pick a class and
 * arguments, pNewClient builds the object, and every exception becomes a null result. Google API
 * objects are shared: each is cached by key with one reference of its own. That reference is
 * released, using the ops stored beside the object, when the module is destroyed.
 */
#include "module/modulewebservice.h"

#include "module/factorygooglekey.h"

namespace NModule {

CModuleWebService::~CModuleWebService() {
  // The ops saved at creation are used, so a constructor registered later cannot change how older
  // objects are released.
  for (auto& [sKey, cached] : m_mapGoogleApi) cached.ops.pfnRelease(cached.pObject);
}

void* CModuleWebService::pCreateObject(std::uint32_t nKind, IHostObject* pHost, std::uint64_t nParam) {
  try {
    return pCreate(nKind, pHost, nParam);
  } catch (...) {  // nothing crosses to the host; an allocation failure yields no object
    return nullptr;
  }
}

// nParam is read differently per kind: a variant pointer, a C-string pointer, a plain number, or
// ignored for EBICS.
void* CModuleWebService::pCreate(std::uint32_t nKind, IHostObject* pHost, std::uint64_t nParam) {
  switch (nKind) {
    case kKindWebServiceClient:
      return pCreateWebServiceClient(pHost, reinterpret_cast<CHostVariant*>(nParam));
    case kKindGoogleApi:
      return pGetGoogleApi(pHost, reinterpret_cast<const char*>(nParam));
    case kKindECommerce:
      return pCreateECommerceClient(pHost, nParam);
    case kKindEbics: {
      SClientArgs args;
      args.pHost = pHost;
      return pNewClient(EClientClass::kEbics, args);
    }
    default:
      return nullptr;
  }
}

bool CModuleWebService::bSupportsKind(std::uint32_t nKind) {
  switch (nKind) {
    case kKindWebServiceClient:
    case kKindGoogleApi:
    case kKindEbics:
      return true;
    case kKindECommerce:
      return bECommerceSystemSupported();
    default:
      return false;
  }
}

void* CModuleWebService::pCreateWebServiceClient(IHostObject* pHost, CHostVariant* pParam) {
  SFactoryDecision d = DecideWebServiceKind(pParam);
  SClientArgs args;
  args.pHost = pHost;
  args.nDefaultMethod = d.nMethod;
  args.oSecure = d.oSecure;
  return pNewClient(d.eClass, args);
}

// The cache key is the key value alone: the first request for a value fixes
// its object's API-key flag.
void* CModuleWebService::pGetGoogleApi(IHostObject* pHost, const char* pszParam) {
  SGoogleKeyRequest r = SplitGoogleParam(pszParam);
  // The decoded built-in key replaces the marker text, so it serves both as the cache key and as
  // the key the client receives.
  if (r.bUseBuiltInKey) r.sKey = sBuiltInGoogleKey(pHost);
  auto it = m_mapGoogleApi.find(r.sKey);
  if (it != m_mapGoogleApi.end()) {
    it->second.ops.pfnAddRef(it->second.pObject);
    return it->second.pObject;
  }
  const SClientOps* pOps = pClientConstructor(EClientClass::kGoogleApi);
  if (!pOps) return nullptr;
  SClientArgs args;
  args.pHost = pHost;
  args.sKey = r.sKey;
  args.bApiKey = r.bApiKey;
  // The ops are fetched directly instead of calling pNewClient so that the same ops can be stored.
  // A first request leaves the count at 2, and each later hit adds one.
  void* p = pOps->pfnCreate(args);
  if (!p) return nullptr;
  pOps->pfnAddRef(p);  // the cache's
  m_mapGoogleApi.emplace(r.sKey, SCachedObject{p, *pOps});
  pOps->pfnAddRef(p);  // the caller's
  return p;
}

void* CModuleWebService::pCreateECommerceClient(IHostObject* pHost, std::uint64_t nParam) {
  if (!bECommerceSystemSupported()) return nullptr;
  std::optional<EClientClass> oClass = DecideECommerceKind(nParam);
  if (!oClass) return nullptr;
  SClientArgs args;
  args.pHost = pHost;
  return pNewClient(*oClass, args);
}

}  // namespace NModule
