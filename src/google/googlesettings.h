// Settings the Google clients read through their host object.
#pragma once
#include <string>

#include "google/boundedcache.h"
#include "hostbridge/settingnames.h"
#include "webservice/hostinterfaces.h"

namespace NGoogleApi {

inline constexpr const char* kSettingMapsUrl = NSettings::kGoogleMapsUrl;
inline constexpr const char* kSettingTranslateUrl = NSettings::kGoogleTranslateUrl;
inline constexpr const char* kSettingCacheEntries = NSettings::kGoogleCacheMaxEntries;
inline constexpr const char* kSettingCacheAge = NSettings::kGoogleCacheMaxAge;  // seconds
inline constexpr const char* kDefaultMapsUrl = "https://maps.googleapis.com/";
inline constexpr const char* kDefaultTranslateUrl = "https://translation.googleapis.com/";

// The service's base address, ending with "/" (the default when unset).
std::string sBaseUrl(IHostObject* pHost, const char* pszSetting, const char* pszDefault);
// The cache limits; unset settings keep the defaults of SCacheLimits.
SCacheLimits CacheLimits(IHostObject* pHost);

// A base address split for a web service client.
struct SServiceAddress {
  bool bSecure = true;
  std::string sAuthority;  // host, host:port or [v6]:port
  std::string sPath;       // below the authority, no leading "/", ends with "/" or is empty
};
// False when the text is not an http or https address.
bool bSplitServiceAddress(const std::string& sUrl, SServiceAddress& out);

}  // namespace NGoogleApi
