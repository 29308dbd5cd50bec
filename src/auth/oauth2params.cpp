// OAuth 2 parameters: the object's frame, the provider classification, the
// presets and the protected settings that complete a block, and discovery.
// The presets' client ids and secrets are deployment settings (empty unless
// the host sets them); the endpoints below are the providers' public ones.
#include <memory>

#include "auth/oauth2.h"
#include "foundation/textutil.h"
#include "http/httprequest.h"
#include "json/json.h"
#include "webservice/clientwebservice.h"

namespace NWWW {

namespace {

// Each preset tells where a provider's endpoints are found, which host settings hold its client id
// and secret, its default scope, and the domain whose protected settings are read.
struct SPreset {
  const char* pszOpenIdConfiguration;
  const char* pszAuthorization;
  const char* pszToken;
  const char* pszClientIdSetting;
  const char* pszClientSecretSetting;
  const char* pszScope;  // empty: none
  const char* pszSettingsDomain;
  // When true, _CompleteFromPresets sets the localhost and no-client-secret options.
  bool bLocalhostAndNoSecret;  // options 7 and 8
};

constexpr const char* kMicrosoftOpenId =
    "https://login.microsoftonline.com/common/v2.0/.well-known/openid-configuration";
constexpr const char* kMicrosoftAuthorize = "https://login.microsoftonline.com/common/oauth2/v2.0/authorize";
constexpr const char* kMicrosoftToken = "https://login.microsoftonline.com/common/oauth2/v2.0/token";
constexpr const char* kGoogleOpenId = "https://accounts.google.com/.well-known/openid-configuration";
constexpr const char* kGoogleAuthorize = "https://accounts.google.com/o/oauth2/v2/auth";
constexpr const char* kGoogleToken = "https://oauth2.googleapis.com/token";

constexpr const char* kMicrosoftMailHost = "outlook.office365.com";
constexpr const char* kMicrosoftServiceDomains[] = {"microsoft.com", "office.com", "office365.com",
                                                    "microsoftonline.com"};
constexpr const char* kGoogleMailDomain = "gmail.com";
constexpr const char* kGoogleApiDomain = "googleapis.com";

// The presets are function-local statics built on first call. Any other provider, the generic one
// included, gets null, and callers then rely on stored settings alone.
const SPreset* pPreset(EOAuthProvider e) {
  static const SPreset kMicrosoftMail{kMicrosoftOpenId,
                                      kMicrosoftAuthorize,
                                      kMicrosoftToken,
                                      kSettingMicrosoftClientId,
                                      kSettingMicrosoftClientSecret,
                                      "offline_access https://outlook.office.com/IMAP.AccessAsUser.All "
                                      "https://outlook.office.com/POP.AccessAsUser.All "
                                      "https://outlook.office.com/SMTP.Send",
                                      kMicrosoftMailHost,
                                      true};
  static const SPreset kMicrosoft{kMicrosoftOpenId,
                                  kMicrosoftAuthorize,
                                  kMicrosoftToken,
                                  kSettingMicrosoftClientId,
                                  kSettingMicrosoftClientSecret,
                                  "",
                                  "microsoft.com",
                                  true};
  static const SPreset kGoogleMail{kGoogleOpenId,
                                   kGoogleAuthorize,
                                   kGoogleToken,
                                   kSettingGoogleClientId,
                                   kSettingGoogleClientSecret,
                                   "https://mail.google.com/",
                                   kGoogleMailDomain,
                                   false};
  static const SPreset kGoogleApis{kGoogleOpenId,
                                   kGoogleAuthorize,
                                   kGoogleToken,
                                   kSettingGoogleClientId,
                                   kSettingGoogleClientSecret,
                                   "https://www.googleapis.com/auth/calendar",
                                   kGoogleApiDomain,
                                   false};
  switch (e) {
    case kProviderMicrosoftMail:
      return &kMicrosoftMail;
    case kProviderMicrosoft:
      return &kMicrosoft;
    case kProviderGoogleMail:
      return &kGoogleMail;
    case kProviderGoogleApis:
      return &kGoogleApis;
    default:
      return nullptr;
  }
}

std::string sLower(std::string_view s) {
  std::string o(s);
  for (char& c : o)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return o;
}

struct SUrlParts {
  std::string sScheme;  // lower case, empty for a bare host
  std::string sHost;    // lower case, without brackets
  std::string sPath;    // from the first "/", "/" when none
};

SUrlParts SplitUrl(std::string_view s) {
  SUrlParts p;
  std::size_t nScheme = s.find("://");
  if (nScheme != std::string_view::npos) {
    p.sScheme = sLower(s.substr(0, nScheme));
    s.remove_prefix(nScheme + 3);
  }
  std::size_t nEnd = s.find_first_of("/?#");
  std::string_view sAuthority = s.substr(0, nEnd);
  p.sPath = nEnd == std::string_view::npos ? "/" : std::string(s.substr(nEnd));
  // Anything up to the last "@" is user information, so the host is what follows it.
  if (std::size_t nAt = sAuthority.rfind('@'); nAt != std::string_view::npos)
    sAuthority.remove_prefix(nAt + 1);
  // For a bracketed literal the text between the brackets is taken; otherwise the authority is cut
  // at its first colon, which drops the port.
  if (!sAuthority.empty() && sAuthority.front() == '[') {
    sAuthority = sAuthority.substr(1, sAuthority.find(']') - 1);
  } else if (std::size_t nColon = sAuthority.find(':'); nColon != std::string_view::npos) {
    sAuthority = sAuthority.substr(0, nColon);
  }
  p.sHost = sLower(sAuthority);
  return p;
}

// Matches the domain itself or a sub-domain on a label boundary: "a.example.com" is in
// "example.com", but "badexample.com" is not, because the byte before the match must be ".".
bool bHostIn(const std::string& sHost, std::string_view sDomain) {
  if (sHost == sDomain) return true;
  return sHost.size() > sDomain.size() &&
         sHost.compare(sHost.size() - sDomain.size(), sDomain.size(), sDomain) == 0 &&
         sHost[sHost.size() - sDomain.size() - 1] == '.';
}

// A deleter for unique_ptr, calling the release method each interface has.
struct SRelease {
  void operator()(IClientWebService* p) const { p->nRelease(); }
  void operator()(IProtectedSettingsStore* p) const { p->Release(); }
};

}  // namespace

// The checks run in this order: the exact mail host, then the mail domain on any scheme, then the
// API and service domains for https only.
EOAuthProvider eClassifyProvider(std::string_view sServerBase) {
  SUrlParts p = SplitUrl(sServerBase);
  if (p.sHost.empty()) return kProviderGeneric;
  if (p.sHost == kMicrosoftMailHost) return kProviderMicrosoftMail;
  if (bHostIn(p.sHost, kGoogleMailDomain)) return kProviderGoogleMail;
  if (p.sScheme == "https" && bHostIn(p.sHost, kGoogleApiDomain)) return kProviderGoogleApis;
  if (p.sScheme == "https")
    for (const char* pszDomain : kMicrosoftServiceDomains)
      if (bHostIn(p.sHost, pszDomain)) return kProviderMicrosoft;
  return kProviderGeneric;
}

std::string sSettingsDomain(EOAuthProvider eProvider, std::string_view sServerBase) {
  if (const SPreset* pPre = pPreset(eProvider)) return pPre->pszSettingsDomain;
  SUrlParts p = SplitUrl(sServerBase);
  if (p.sScheme != "https" || p.sHost.empty()) return {};
  std::size_t nLast = p.sHost.rfind('.');
  // A host with no dot, or whose only dot is first as in ".com", is returned whole.
  if (nLast == std::string::npos || nLast == 0) return p.sHost;
  std::size_t nBefore = p.sHost.rfind('.', nLast - 1);
  return nBefore == std::string::npos ? p.sHost : p.sHost.substr(nBefore + 1);
}

std::string sServerBase(const NHTTP::CHTTPRequest& request) {
  std::string sHost = request.sHost();
  if (sHost.find(':') != std::string::npos) sHost = "[" + sHost + "]";
  return std::string(request.bTls() ? "https://" : "http://") + sHost + ":" + std::to_string(request.nPort());
}

bool bIsTrustedEndpoint(std::string_view sUrl) {
  SUrlParts p = SplitUrl(sUrl);
  if (p.sHost.empty()) return false;
  if (p.sScheme == "https") return true;
  if (p.sScheme != "http") return false;
  // Loopback is judged by text: exactly "localhost", "::1" (SplitUrl has already removed the
  // brackets), or any host starting with "127.".
  return p.sHost == "localhost" || p.sHost == "::1" || p.sHost.rfind("127.", 0) == 0;
}

CAuthentificationOAuth2::CAuthentificationOAuth2(IHostServices* pHost, IHostObject* pSettings,
                                                 const char* pszClientId, const char* pszClientSecret,
                                                 std::string sServerBase, TOAuthOptionTexts options)
    : CAuthentificationOAuth(pHost, pszClientId, pszClientSecret),
      m_pSettings(pSettings),
      m_sServerBase(std::move(sServerBase)),
      m_options(std::move(options)) {
  // The settings reference is held for the object's life and released in the destructor. The token
  // store stays null when there is no host or creation fails.
  if (m_pSettings) m_pSettings->nAddRef();
  if (m_pHost)
    m_pTokenStore =
        static_cast<IHostTokenStore*>(m_pHost->pCreateObject(kHostKindTokenStore, nullptr, nullptr));
  m_params.nVariant = 2;
}

CAuthentificationOAuth2::~CAuthentificationOAuth2() {
  if (m_pTokenStore) m_pTokenStore->Release();
  if (m_pSettings) m_pSettings->nRelease();
}

std::string CAuthentificationOAuth2::sOption(std::uint32_t nKey) const {
  auto it = m_options.find(std::to_string(nKey));
  return it == m_options.end() ? std::string() : it->second;
}

bool CAuthentificationOAuth2::bOption(std::uint32_t nKey) const {
  std::string s = sLower(sOption(nKey));
  NText::TrimSpaces(s);
  // The option is trimmed and lower-cased; blank, "0", "false" and "faux" count as false, and
  // anything else, e.g. "yes" or "2", counts as true.
  return !s.empty() && s != "0" && s != "false" && s != "faux";
}

std::string CAuthentificationOAuth2::_sSetting(const char* pszKey) const {
  std::string s;
  if (m_pSettings) m_pSettings->vGetSettingText(&s, pszKey);
  return s;
}

std::string CAuthentificationOAuth2::sScopesText() const {
  std::string s;
  // The scopes are joined with single spaces in their stored order.
  for (const std::string& sScope : m_params.aScopes) s += (s.empty() ? "" : " ") + sScope;
  return s;
}

STokenKey CAuthentificationOAuth2::TokenKey() const {
  STokenKey key;
  key.pszTokenEndpoint = m_params.sTokenEndpoint.c_str();
  key.pszClientId = m_sUser.c_str();
  key.pszStoragePath = m_sStoragePath.c_str();
  key.pszScopes = m_sScopesKey.c_str();
  return key;
}

void CAuthentificationOAuth2::CompleteParameters() {
  // A call that arrives while a completion is running returns at once.
  if (m_bCompleting) return;
  m_bCompleting = true;
  std::vector<std::string> aScopes;
  // Scopes are trimmed and blanks dropped before the check below, so a block holding only blank
  // scopes counts as having none.
  for (std::string s : m_params.aScopes) {
    NText::TrimSpaces(s);
    if (!s.empty()) aScopes.push_back(std::move(s));
  }
  m_params.aScopes = std::move(aScopes);
  // Any one missing value triggers the presets, which fill only what is still empty, so given
  // values stay.
  if (m_params.sAuthorizationEndpoint.empty() || m_params.sTokenEndpoint.empty() || m_sUser.empty() ||
      m_sPassword.empty() || m_params.aScopes.empty()) {
    m_options[std::to_string(kOAuthOptFromPresets)] = "1";
    _CompleteFromPresets();
  }
  if (m_params.sGrantType.empty()) m_params.sGrantType = "authorization_code";
  if (m_params.nInteractionTimeout == 0) m_params.nInteractionTimeout = 300;
  // Where the token sits in a JSON answer names its place in the store too.
  std::string sFirst = sOption(kOAuthOptTokenPath);
  std::string sSecond = m_options.count(std::to_string(kOAuthOptAccessTokenPath))
                            ? sOption(kOAuthOptAccessTokenPath)
                            : std::string("/access_token");
  // The storage path is the token path plus the access-token path, which defaults to
  // "/access_token" only when that option is absent. A doubled slash at the join is collapsed:
  // "/data/" + "/access_token" gives "/data/access_token".
  if (!sFirst.empty() && sFirst.back() == '/' && !sSecond.empty() && sSecond.front() == '/')
    sFirst.pop_back();
  m_sStoragePath = sFirst + sSecond;
  // Taken after the presets, so the store key matches the scopes actually requested.
  m_sScopesKey = sScopesText();
  m_bCompleting = false;
}

void CAuthentificationOAuth2::_CompleteFromPresets() {
  const EOAuthProvider eProvider = eClassifyProvider(m_sServerBase);
  const SPreset* pPre = pPreset(eProvider);
  // These options are set even when no settings domain is found below.
  if (pPre && pPre->bLocalhostAndNoSecret) {
    m_options[std::to_string(kOAuthOptLocalhost)] = "1";
    m_options[std::to_string(kOAuthOptNoClientSecret)] = "1";
  }
  const std::string sDomain = sSettingsDomain(eProvider, m_sServerBase);
  // Without a domain, the client id, secret, endpoints and scopes stay as they were.
  if (sDomain.empty()) return;
  std::map<std::string, std::string> mValues;
  if (m_pHost) {
    std::unique_ptr<IProtectedSettingsStore, SRelease> pStore(static_cast<IProtectedSettingsStore*>(
        m_pHost->pCreateObject(kHostKindProtectedSettings, nullptr, nullptr)));
    const std::string sKey = _sSetting(kSettingProtectedStoreKey);
    // The section is read only when the store opens; otherwise mValues stays empty and the presets
    // and host settings decide.
    if (pStore && pStore->bOpen(sKey.c_str(), "mfa", "quirn"))
      pStore->bReadSection("oauth2", sDomain.c_str(), &mValues);
  }
  auto sValue = [&](const char* pszName, std::string sPreset) {
    auto it = mValues.find(pszName);
    // A non-empty stored value wins over the preset one.
    return it != mValues.end() && !it->second.empty() ? it->second : sPreset;
  };
  // Endpoints from the settings store (or discovery) receive the code and
  // the secret: only https ones, or http on the loopback interface.
  auto sEndpoint = [&](const char* pszName, const char* pszPreset) {
    std::string s = sValue(pszName, pszPreset ? pszPreset : "");
    return bIsTrustedEndpoint(s) ? s : std::string();
  };
  // The client id comes from the stored "clientid", else from the host setting the preset names; a
  // generic provider with nothing stored gets empty.
  if (m_sUser.empty()) m_sUser = sValue("clientid", pPre ? _sSetting(pPre->pszClientIdSetting) : "");
  if (m_sPassword.empty())
    m_sPassword = sValue("clientsecret", pPre ? _sSetting(pPre->pszClientSecretSetting) : "");
  // Endpoints are resolved only when one is missing, and each candidate passes bIsTrustedEndpoint.
  // Discovery can replace a candidate only with a trusted URL from its document.
  if (m_params.sAuthorizationEndpoint.empty() || m_params.sTokenEndpoint.empty()) {
    std::string sOpenId = sEndpoint("openidconfiguration", pPre ? pPre->pszOpenIdConfiguration : nullptr);
    std::string sAuthorization = sEndpoint("authuri", pPre ? pPre->pszAuthorization : nullptr);
    std::string sToken = sEndpoint("tokenuri", pPre ? pPre->pszToken : nullptr);
    if (!sOpenId.empty()) _bDiscover(sOpenId, sAuthorization, sToken);
    if (m_params.sAuthorizationEndpoint.empty()) m_params.sAuthorizationEndpoint = sAuthorization;
    if (m_params.sTokenEndpoint.empty()) m_params.sTokenEndpoint = sToken;
  }
  if (m_params.aScopes.empty()) {
    std::string sScope = sValue("scope", pPre ? pPre->pszScope : "");
    // The preset scope is pushed as one entry even when it contains spaces, and sScopesText passes
    // it on unchanged.
    if (!sScope.empty()) m_params.aScopes.push_back(sScope);
  }
}

// The provider's OpenID configuration, fetched through the host's HTTP
// requester; anything that fails keeps the defaults.
bool CAuthentificationOAuth2::_bDiscover(const std::string& sUrl, std::string& sAuthorization,
                                         std::string& sToken) {
  // Untrusted URLs are refused before any request is made.
  if (!m_pHost || !bIsTrustedEndpoint(sUrl)) return false;
  SUrlParts p = SplitUrl(sUrl);
  std::string_view sRest = sUrl;
  // A trusted URL always has a scheme and so contains "://". The authority is kept as written,
  // port included, up to the first "/".
  sRest.remove_prefix(sRest.find("://") + 3);
  std::string sAuthority(sRest.substr(0, sRest.find('/')));
  std::string sPath = p.sPath;
  // Only spaces are encoded in the path; other characters go through as they are.
  NText::ReplaceAll(sPath, " ", "%20");
  CHostVariant vMethod("GET");
  std::unique_ptr<IClientWebService, SRelease> pClient(static_cast<IClientWebService*>(
      m_pHost->pCreateObject(kHostKindWebServiceClient, m_pSettings, &vMethod)));
  if (!pClient) return false;
  pClient->bSetServer(sAuthority.c_str(), 0, p.sScheme == "https");
  // As the sub-path alone: a path would get a "/" after it.
  if (!pClient->bExecute(nullptr, sPath.c_str(), TWSParameters())) return false;
  NJSON::CJSON json;
  json.SetMaskErrorExcerpt(true);
  const CHostVariant* pBody = pClient->pGetAnswerBody();
  if (!pBody) return false;
  const std::string sBody =
      pBody->bIsBytes() ? std::string(pBody->abBytes().begin(), pBody->abBytes().end()) : pBody->sText();
  // The document must have a JSON object at its top.
  if (!json.bParse(sBody) || !json.bFindElem() || !json.bIsObject() || !json.bIntoElem()) return false;
  auto Read = [&](const char* pszName, std::string& sOut) {
    // Each lookup restarts at the first child, so the order of fields in the document does not
    // matter.
    json.bResetChildPos();
    if (!json.bFindElem(pszName, true)) return;
    const char* psz = json.pszGetText();
    if (psz && bIsTrustedEndpoint(psz)) sOut = psz;
  };
  if (m_params.sAuthorizationEndpoint.empty()) Read("authorization_endpoint", sAuthorization);
  if (m_params.sTokenEndpoint.empty()) Read("token_endpoint", sToken);
  // True means the document was read, even when neither endpoint was found in it.
  return true;
}

}  // namespace NWWW
