// OAuth 2 authorization-code flow (RFC 6749 with PKCE, RFC 7636, and the
// loopback redirect of RFC 8252): obtains, caches, refreshes and applies
// access tokens for the transport. The user name is the client id, the
// password the client secret.
//
// The transport drives one request (transport/transportoauth.cpp):
//   n = nPrepareTokenRequest(tokenRequest, true, body)
//     1: a stored token is valid; 0: send tokenRequest with body, then
//     nReadTokenAnswer(answer): 1 token read and stored; 0 a refresh gave no
//     token (prepare again with the flag clear: full authorization)
//   bAddBearer(request)
// Any -1 leaves the reason in Error(). Tokens live in the host's token store
// (kind 40); when none is valid and no refresh token helps, the user's
// browser is opened on the authorization endpoint and its redirect is taken
// on a listener of the loopback interface (oauth2redirect.h).
//
// One thread at a time per object; the interactive step runs on a worker
// thread while the caller waits.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "auth/oauthbase.h"
#include "webservice/hoststores.h"

namespace NHTTP {
class CHTTPRequest;
class CHTTPAnswer;
}  // namespace NHTTP

namespace NWWW {

class CRedirectLease;
struct SRedirectArrival;

// The option map as the transport holds it: the decimal key as text, the
// value as text (keys in webservice/oauthparameters.h).
using TOAuthOptionTexts = std::map<std::string, std::string>;

// Providers with presets, from the server base.
enum EOAuthProvider : int {
  kProviderGeneric = 1,
  kProviderGoogleApis = 2,
  kProviderMicrosoft = 3,
  kProviderMicrosoftMail = 4,
  kProviderGoogleMail = 5,
};
// Classifies on the host of the server base only (a URL or a bare host
// name), matched as that exact host or a sub-domain of it.
EOAuthProvider eClassifyProvider(std::string_view sServerBase);
// The domain whose protected settings complete the parameters: the
// provider's for a preset, else the last two labels of an https URL's host.
std::string sSettingsDomain(EOAuthProvider eProvider, std::string_view sServerBase);
// "scheme://host[:port]" of a request.
std::string sServerBase(const NHTTP::CHTTPRequest& request);
// True for https URLs, and for http ones whose host is a loopback address
// or localhost: the only endpoints a code or a secret is sent to when they
// come from settings or discovery.
bool bIsTrustedEndpoint(std::string_view sUrl);

// Settings of the host object that hold the providers' deployment values.
inline constexpr const char* kSettingMicrosoftClientId = "OAUTH2_MICROSOFT_CLIENT_ID";
inline constexpr const char* kSettingMicrosoftClientSecret = "OAUTH2_MICROSOFT_CLIENT_SECRET";
inline constexpr const char* kSettingGoogleClientId = "OAUTH2_GOOGLE_CLIENT_ID";
inline constexpr const char* kSettingGoogleClientSecret = "OAUTH2_GOOGLE_CLIENT_SECRET";
// The key text the protected settings store is opened with.
inline constexpr const char* kSettingProtectedStoreKey = "OAUTH2_PROTECTED_SETTINGS_KEY";

class CAuthentificationOAuth2 : public CAuthentificationOAuth {
 public:
  // pSettings (may be null) answers the deployment settings; a reference is
  // kept. The token store is taken from pHost now and released at the end.
  // The parameters are completed when a block is handed in (slot 6).
  CAuthentificationOAuth2(IHostServices* pHost, IHostObject* pSettings, const char* pszClientId,
                          const char* pszClientSecret, std::string sServerBase, TOAuthOptionTexts options);
  ~CAuthentificationOAuth2() override;

  int nGetOAuthVersion() const override { return 2; }

  int nPrepareTokenRequest(NHTTP::CHTTPRequest& tokenRequest, bool bUseStoredToken, std::string& sBody);
  int nReadTokenAnswer(const NHTTP::CHTTPAnswer& answer);
  bool bAddBearer(NHTTP::CHTTPRequest& request);

  const TOAuthOptionTexts& Options() const { return m_options; }
  const std::string& sAccessToken() const { return m_sAccessToken; }
  const std::string& sTokenType() const { return m_sTokenType; }
  const std::string& sGrantedScope() const { return m_sScope; }
  std::uint32_t nTokenRequestState() const { return m_nTokenRequestState; }
  const std::string& sServerBaseText() const { return m_sServerBase; }
  // The key the token store keeps this object's tokens under (pointers into
  // this object, valid until its parameters change).
  STokenKey TokenKey() const;
  const std::string& sStoragePath() const { return m_sStoragePath; }
  std::string sScopesText() const;

  // Option access: the text, and "set to true" (not empty, "0" or "false").
  std::string sOption(std::uint32_t nKey) const;
  bool bOption(std::uint32_t nKey) const;

 protected:
  void CompleteParameters() override;

 private:
  // Presets and protected settings (oauth2params.cpp).
  void _CompleteFromPresets();
  bool _bDiscover(const std::string& sUrl, std::string& sAuthorization, std::string& sToken);
  std::string _sSetting(const char* pszKey) const;
  // The browser round trip (oauth2interactive.cpp).
  bool _bAuthorizeInteractively();
  bool _bRunInteraction(CRedirectLease& lease);
  bool _bHandleRedirect(SRedirectArrival& arrival);
  bool _bFailInteraction(const std::string& sReason);
  // Token answers (oauth2token.cpp).
  bool _bReadJsonAnswer(const std::string& sBody, const std::string& sType, std::string& sRefresh,
                        std::int64_t& nExpiresIn, bool& bHasAccess);
  int _nRefused(const NHTTP::CHTTPAnswer& answer);

  IHostObject* m_pSettings;
  IHostTokenStore* m_pTokenStore = nullptr;
  std::string m_sServerBase;
  TOAuthOptionTexts m_options;
  std::string m_sStoragePath;
  std::string m_sScopesKey;  // the scopes as the token store keys them
  std::string m_sAccessToken;
  std::string m_sTokenType;
  std::string m_sScope;
  std::string m_sCode;
  std::string m_sState;
  std::string m_sCodeVerifier;
  std::string m_sRedirectUri;
  std::uint32_t m_nTokenRequestState = 0;
  std::int64_t m_nExpiresUtc = 0;
  bool m_bCompleting = false;
};

}  // namespace NWWW
