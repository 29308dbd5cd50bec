/*
 * Builds the credentials object the transport applies for a chosen scheme, and picks which
 * challenge of a 401 answer to follow. Credentials come from a template object when one is given,
 * so a replacement keeps the previous object's user, password and token; otherwise they come from
 * the settings. OAuth objects also take their parameter block and options from the template when
 * it is of the matching OAuth class, else from the settings. nChooseChallenge scans every value,
 * skipping unknown schemes and Digest challenges that cannot be answered.
 */
#include "auth/authfactory.h"

#include "auth/oauth1.h"
#include "auth/oauth2.h"
#include "http/httprequest.h"

namespace NWWW {

std::uint32_t nValueScheme(const NHTTP::SHeaderValue& value) {
  std::string_view s = value.sText;
  return nAuthSchemeId(s.substr(0, s.find(' ')));
}

namespace {

// OAuth 1.0a or OAuth 2 by the variant of the template, else of the
// settings; the parameter block and the options come from the same place.
std::unique_ptr<CAuthentification> CreateOAuth(const SAuthSettings& settings,
                                               const NHTTP::CHTTPRequest& request,
                                               const CAuthentification* pTemplate, const std::string& sUser,
                                               const std::string& sPassword) {
  // A template's version wins even when it is 0, as for non-OAuth objects, and the parameter
  // block's variant then decides; e.g. a Bearer template with a settings block of variant 2 gives
  // OAuth 2.
  int nVersion = pTemplate ? pTemplate->nGetOAuthVersion() : settings.nOAuthVersion;
  const auto* pOAuth = dynamic_cast<const CAuthentificationOAuth*>(pTemplate);
  SOAuthParameters params;
  if (pOAuth)
    params = pOAuth->Parameters();
  else if (settings.pOAuthParams)
    params = *settings.pOAuthParams;
  if (nVersion == 0) nVersion = static_cast<int>(params.nVariant);
  std::unique_ptr<CAuthentificationOAuth> p;
  if (nVersion == 1) {
    p = std::make_unique<CAuthentificationOAuth1>(settings.pHost, sUser.c_str(), sPassword.c_str(), request,
                                                  settings.pBody);
  } else if (nVersion == 2) {
    const auto* pOAuth2 = dynamic_cast<const CAuthentificationOAuth2*>(pTemplate);
    TOAuthOptionTexts options = pOAuth2 ? pOAuth2->Options() : settings.mapOAuthOptions;
    p = std::make_unique<CAuthentificationOAuth2>(settings.pHost, settings.pHostObject, sUser.c_str(),
                                                  sPassword.c_str(), sServerBase(request),
                                                  std::move(options));
  } else {
    return nullptr;
  }
  // Writes the resolved version back, so the block handed to the object agrees with the class that
  // was built.
  params.nVariant = static_cast<std::uint32_t>(nVersion);
  p->SetOAuthParameters(params);
  return p;
}

}  // namespace

std::unique_ptr<CAuthentification> CreateAuthentification(const SAuthSettings& settings,
                                                          const NHTTP::CHTTPRequest& request,
                                                          std::uint32_t nScheme,
                                                          const CAuthentification* pTemplate) {
  const std::string& sUser = pTemplate ? pTemplate->sUser() : settings.sUser;
  const std::string& sPassword = pTemplate ? pTemplate->sPassword() : settings.sPassword;
  std::string sToken = settings.sToken;
  // A template with no token (null from the base class) gives an empty token, not the settings'
  // token.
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
      return CreateOAuth(settings, request, pTemplate, sUser, sPassword);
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
    // The smaller identifier wins and ties keep the earlier index; e.g. values Digest (2) then
    // Basic (1) choose Basic at index 1.
    if (nBest == 0 || nScheme < nBest) {
      nBest = nScheme;
      nIndex = i;
    }
  }
  return nBest;
}

}  // namespace NWWW
