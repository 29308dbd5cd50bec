/*
 * Reads the built-in Google key from the host's settings and decodes it from base64 into a 39-byte
 * buffer, the size 52 base64 characters decode to (52 / 4 × 3).
 */
#include "module/factorygooglekey.h"

#include <cstdint>

#include "foundation/textutil.h"

namespace NModule {

std::string sDecodeBuiltInGoogleKey(std::string_view sBase64) {
  std::uint8_t ab[kBuiltInGoogleKeyMaxBytes];
  std::size_t n = NText::Base64Decode(sBase64.data(), sBase64.size(), ab, sizeof ab);
  return std::string(reinterpret_cast<const char*>(ab), n);
}

std::string sBuiltInGoogleKey(IHostObject* pHost) {
  if (!pHost) return {};
  std::string sBase64;
  pHost->vGetSettingText(&sBase64, kBuiltInGoogleKeySetting);
  return sDecodeBuiltInGoogleKey(sBase64);
}

}  // namespace NModule
