// NGoogleApi::CGoogleApi: one API key and the two clients that use it. The
// module's factory keeps one per key value (see module/modulewebservice).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "webservice/google.h"
#include "webservice/hostinterfaces.h"

namespace NGoogleApi {

class CGoogleMaps;
class CGoogleTranslate;

class CGoogleApi final : public IGoogleApi {
 public:
  // Starts with no reference; takes one on the host object. The key is kept
  // only when bApiKey is set.
  CGoogleApi(IHostObject* pHost, const std::string& sKey, bool bApiKey);
  CGoogleApi(const CGoogleApi&) = delete;
  CGoogleApi& operator=(const CGoogleApi&) = delete;

  std::uint32_t nSlot0() override { return 1; }
  std::uint32_t nAddRef() override;
  // Clients hold a reference while the host holds one on them, so the count
  // reaches 0 only when nothing uses the clients either.
  std::uint32_t nRelease() override;
  const char* pszGetKey() override { return m_sKey.c_str(); }
  IGoogleTranslate* pGetTranslate() override;
  IGoogleMaps* pGetMaps() override;

  IHostObject* pHost() const { return m_pHost; }
  const std::string& sKey() const { return m_sKey; }
  std::uint32_t nRefCount() const { return m_nRefCount.load(); }

 private:
  ~CGoogleApi() override;  // destroys both clients, releases the host object

  std::atomic<std::uint32_t> m_nRefCount{0};
  IHostObject* m_pHost;
  std::string m_sKey;
  std::mutex m_mutexClients;  // first creation of each client
  CGoogleTranslate* m_pTranslate = nullptr;
  CGoogleMaps* m_pMaps = nullptr;
};

// The factory's constructor: a new object with no reference.
IGoogleApi* pCreateGoogleApi(IHostObject* pHost, const std::string& sKey, bool bApiKey);

}  // namespace NGoogleApi
