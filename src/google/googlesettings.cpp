/*
 * Reads the Google clients' settings from the host. These are base addresses ending in a slash,
 * cache limits, and a base address split into scheme, authority and path for the web service
 * client.
 */
#include "google/googlesettings.h"

#include "foundation/textutil.h"

namespace NGoogleApi {

std::string sBaseUrl(IHostObject* pHost, const char* pszSetting, const char* pszDefault) {
  std::string s;
  if (pHost) pHost->vGetSettingText(&s, pszSetting);
  NText::TrimSpaces(s);
  if (s.empty()) s = pszDefault;
  if (s.back() != '/') s += '/';
  return s;
}

SCacheLimits CacheLimits(IHostObject* pHost) {
  SCacheLimits limits;
  if (!pHost) return limits;
  std::string s;
  pHost->vGetSettingText(&s, kSettingCacheEntries);
  // The text is read first only to tell an unset setting from one set to 0; an unset setting keeps
  // the SCacheLimits default.
  if (!s.empty()) limits.nMaxEntries = pHost->dwGetSetting(kSettingCacheEntries);
  pHost->vGetSettingText(&s, kSettingCacheAge);
  if (!s.empty()) limits.maxAge = std::chrono::seconds(pHost->dwGetSetting(kSettingCacheAge));
  return limits;
}

bool bSplitServiceAddress(const std::string& sUrl, SServiceAddress& out) {
  out = {};
  std::size_t nStart;
  if (sUrl.compare(0, 8, "https://") == 0) {
    nStart = 8;
  } else if (sUrl.compare(0, 7, "http://") == 0) {
    out.bSecure = false;
    nStart = 7;
  } else {
    return false;
  }
  std::size_t nSlash = sUrl.find('/', nStart);
  out.sAuthority = sUrl.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart);
  if (out.sAuthority.empty() || out.sAuthority.find('@') != std::string::npos) return false;
  if (nSlash != std::string::npos) out.sPath = sUrl.substr(nSlash + 1);
  if (!out.sPath.empty() && out.sPath.back() != '/') out.sPath += '/';
  return true;
}

}  // namespace NGoogleApi
