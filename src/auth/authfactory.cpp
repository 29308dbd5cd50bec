#include "auth/authfactory.h"

namespace NWWW {

std::uint32_t nValueScheme(const NHTTP::SHeaderValue& value) {
  std::string_view s = value.sText;
  return nAuthSchemeId(s.substr(0, s.find(' ')));
}

std::unique_ptr<CAuthentification> CreateAuthentification(const SAuthSettings& settings,
                                                          const NHTTP::CHTTPRequest& /*request*/,
                                                          std::uint32_t nScheme,
                                                          const CAuthentification* pTemplate) {
  const std::string& sUser = pTemplate ? pTemplate->sUser() : settings.sUser;
  const std::string& sPassword = pTemplate ? pTemplate->sPassword() : settings.sPassword;
  std::string sToken = settings.sToken;
  if (pTemplate) sToken = pTemplate->pszGetToken() ? pTemplate->pszGetToken() : "";
  switch (nScheme) {
    case kAuthNone:
      return nullptr;
    case kAuthDigest:
      if (sUser.empty()) return nullptr;
      return std::make_unique<CAuthentificationDigest>(sUser.c_str(), sPassword.c_str());
    case kAuthBearer:
      return std::make_unique<CAuthentificationBearer>(sToken.c_str());
    case kAuthOAuth:
      // The OAuth 1.0a and OAuth 2 classes plug in here, by the variant of
      // the settings or of the template (nGetOAuthVersion).
      return nullptr;
    default:  // 1, the unused 3 and anything above 5
      if (sUser.empty()) return nullptr;
      return std::make_unique<CAuthentificationBasic>(sUser.c_str(), sPassword.c_str());
  }
}

std::uint32_t nChooseChallenge(const NHTTP::CHTTPHeader& header, std::size_t& nIndex) {
  nIndex = static_cast<std::size_t>(-1);
  std::uint32_t nBest = 0;
  const auto& aValues = header.aValues();
  for (std::size_t i = 0; i < aValues.size(); ++i) {
    std::uint32_t nScheme = nValueScheme(aValues[i]);
    if (nScheme == kAuthNone) continue;
    if (nScheme == kAuthDigest && !bIsUsableDigest(aValues[i])) continue;
    if (nBest == 0 || nScheme < nBest) {
      nBest = nScheme;
      nIndex = i;
    }
  }
  return nBest;
}

}  // namespace NWWW
