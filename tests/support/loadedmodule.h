// The built module loaded the way a host loads it: dlopen, then pInitModule
// with a stand-in host; everything is released and unloaded with the object.
#pragma once
#include <string>

#include "host/standinhost.h"
#include "webservice/clientwebservice.h"
#include "webservice/module.h"

namespace NTestSupport {

class CLoadedModule {
 public:
  explicit CLoadedModule(const char* pszPath);
  ~CLoadedModule();
  CLoadedModule(const CLoadedModule&) = delete;
  CLoadedModule& operator=(const CLoadedModule&) = delete;

  bool bLoaded() const { return m_pModule != nullptr; }
  const std::string& sError() const { return m_sError; }  // why it is not loaded

  NHost::CStandInHost& Host() { return m_host; }
  InterfModule* pModule() { return m_pModule; }
  // Held by the object; a client that keeps it adds its own reference.
  IHostObject* pHostObject() { return m_pHostObject; }
  // A web service client (kind 35) from the factory, made with the variant
  // the host passes (null: none).
  IClientWebService* pCreateWebServiceClient(CHostVariant* pParam);

 private:
  NHost::CStandInHost m_host;
  void* m_pLibrary = nullptr;
  InterfModule* m_pModule = nullptr;
  IHostObject* m_pHostObject = nullptr;
  std::string m_sError;
};

}  // namespace NTestSupport
