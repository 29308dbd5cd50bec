// NGoogleApi::CGoogleMaps: routes from the Google Maps Directions service.
// Requests go through the REST adapter to the base address of setting
// GOOGLE_MAPS_URL; decoded answers are kept in a bounded cache shared by the
// threads that call the client.
#pragma once
#include <cstdint>
#include <string>

#include "google/boundedcache.h"
#include "google/directionsrequest.h"
#include "google/googleclientref.h"
#include "webservice/google.h"
#include "webservice/hostinterfaces.h"

namespace NGoogleApi {

class CGoogleApi;

class CGoogleMaps final : public IGoogleMaps {
 public:
  // Made by its parent, which destroys it; takes a reference on the host object.
  explicit CGoogleMaps(CGoogleApi* pParent);
  ~CGoogleMaps() override;
  CGoogleMaps(const CGoogleMaps&) = delete;
  CGoogleMaps& operator=(const CGoogleMaps&) = delete;

  std::uint32_t nSlot0() override { return 1; }
  std::uint32_t nAddRef() override { return m_ref.nAddRef(); }
  std::uint32_t nRelease() override { return m_ref.nRelease(); }
  IGoogleApi* pGetParent() override;
  bool bDirections(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                   std::int64_t nDepartureTime, CHostVariant* pAnswer) override;
  bool bDirections(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                   std::int64_t nDepartureTime, SGoogleRoute* pRoute) override;
  bool bDirectionsWith(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                       std::int64_t nDepartureTime, const SGoogleDirectionsOptions& options,
                       CHostVariant* pAnswer) override;
  bool bDirectionsWith(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                       std::int64_t nDepartureTime, const SGoogleDirectionsOptions& options,
                       SGoogleRoute* pRoute) override;

  std::size_t nCachedAnswers() const { return m_cache.nSize(); }
  std::uint32_t nRefCount() const { return m_ref.nCount(); }

 private:
  SDirectionsQuery Query(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                         std::int64_t nDepartureTime, const SGoogleDirectionsOptions* pOptions) const;
  // One of pAnswer and pRoute is set.
  bool _bDirections(const SDirectionsQuery& q, CHostVariant* pAnswer, SGoogleRoute* pRoute);
  bool _bAsk(const std::string& sAddress, CHostVariant* pAnswer, SGoogleRoute* pRoute);

  CGoogleClientRef m_ref;
  CGoogleApi* m_pParent;
  IHostObject* m_pHost;
  std::string m_sLanguage;  // from the host's language number, read once
  CBoundedCache<SGoogleRoute> m_cache;
};

}  // namespace NGoogleApi
