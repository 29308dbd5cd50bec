/*
 * Holds the key and creates one Maps client and one Translate client on first request, under a
 * mutex. Each getter returns its client with a reference taken, and a client's first reference in
 * turn keeps this object alive. The object deletes itself at its last release, which destroys both
 * clients and releases the host.
 */
#include "google/googleapi.h"

#include "google/googlemaps.h"
#include "google/googletranslate.h"

namespace NGoogleApi {

CGoogleApi::CGoogleApi(IHostObject* pHost, const std::string& sKey, bool bApiKey)
    : m_pHost(pHost), m_sKey(bApiKey ? sKey : std::string()) {
  if (m_pHost) m_pHost->nAddRef();
}

CGoogleApi::~CGoogleApi() {
  delete m_pMaps;
  delete m_pTranslate;
  if (m_pHost) m_pHost->nRelease();
}

std::uint32_t CGoogleApi::nAddRef() { return m_nRefCount.fetch_add(1, std::memory_order_acq_rel) + 1; }

std::uint32_t CGoogleApi::nRelease() {
  std::uint32_t n = m_nRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (n == 0) delete this;
  return n;
}

IGoogleTranslate* CGoogleApi::pGetTranslate() {
  CGoogleTranslate* p;
  {
    std::lock_guard<std::mutex> lock(m_mutexClients);
    if (!m_pTranslate) m_pTranslate = new CGoogleTranslate(this);
    p = m_pTranslate;
  }
  p->nAddRef();
  return p;
}

IGoogleMaps* CGoogleApi::pGetMaps() {
  CGoogleMaps* p;
  {
    std::lock_guard<std::mutex> lock(m_mutexClients);
    if (!m_pMaps) m_pMaps = new CGoogleMaps(this);
    p = m_pMaps;
  }
  p->nAddRef();
  return p;
}

IGoogleApi* pCreateGoogleApi(IHostObject* pHost, const std::string& sKey, bool bApiKey) {
  return new CGoogleApi(pHost, sKey, bApiKey);
}

}  // namespace NGoogleApi
