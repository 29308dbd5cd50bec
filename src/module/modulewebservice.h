// The WEBSERVICE module object: the factory of every client and the cache of
// Google API objects.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "module/factoryregistry.h"
#include "module/module.h"

namespace NModule {

class CModuleWebService : public CModule {
 public:
  using CModule::CModule;
  // Drops the cache's reference on each Google API object; objects the host
  // still holds stay alive until its own last release.
  ~CModuleWebService() override;

  // Returns the client with one reference for the caller, or null.
  void* pCreateObject(std::uint32_t nKind, IHostObject* pHost, std::uint64_t nParam) override;
  bool bSupportsKind(std::uint32_t nKind) override;

  std::size_t nCachedGoogleApis() const { return m_mapGoogleApi.size(); }

 private:
  void* pCreate(std::uint32_t nKind, IHostObject* pHost, std::uint64_t nParam);
  void* pCreateWebServiceClient(IHostObject* pHost, CHostVariant* pParam);
  void* pGetGoogleApi(IHostObject* pHost, const char* pszParam);
  void* pCreateECommerceClient(IHostObject* pHost, std::uint64_t nParam);

  struct SCachedObject {
    void* pObject;
    SClientOps ops;  // as registered when the object was made
  };
  std::map<std::string, SCachedObject> m_mapGoogleApi;  // one reference per object
};

}  // namespace NModule
