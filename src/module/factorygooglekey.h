// The module's built-in Google API key. It is a deployment secret, so it lives
// in the host's settings (GOOGLE_BUILTIN_APIKEY: 52 characters of base64) and
// never in the module itself.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "hostbridge/settingnames.h"
#include "webservice/hostinterfaces.h"

namespace NModule {

inline constexpr const char* kBuiltInGoogleKeySetting = NSettings::kGoogleBuiltInApiKey;
inline constexpr std::size_t kBuiltInGoogleKeyMaxBytes = 39;

// The decoded key, at most 39 bytes; empty when the setting is unset (the
// Google client then fails on its first request with an empty key).
std::string sBuiltInGoogleKey(IHostObject* pHost);
std::string sDecodeBuiltInGoogleKey(std::string_view sBase64);

}  // namespace NModule
