// OAuth 2 token requests and answers (RFC 6749 4.1.3, 5.1, 6): the stored
// token when still valid, else a refresh, else the browser's authorization
// and the code exchange. Token texts never reach a message or a log.
#include <ctime>

#include "auth/oauth2.h"
#include "auth/oauthencode.h"
#include "auth/oautherrors.h"
#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "http/httpanswer.h"
#include "http/httpheader.h"
#include "http/httprequest.h"
#include "json/json.h"

namespace NWWW {

namespace {

std::int64_t nNowUtc() { return static_cast<std::int64_t>(std::time(nullptr)); }

bool bEqualsNoCase(std::string_view a, std::string_view b) { return NText::EqualsNoCase(a, b); }

std::string sContentTypeText(const NHTTP::CHTTPAnswer& answer) {
  const NHTTP::CHTTPHeader* p = answer.pGetHeader(NHTTP::kHdrContentType);
  std::string s = p ? p->sValueText(0) : std::string();
  // The media type without its parameters: "application/json; charset=utf-8" gives
  // "application/json", and no header gives an empty string.
  return s.substr(0, s.find(';'));
}

}  // namespace

// Returns 1 when a stored, unexpired token can be used (state 2). Returns 0 with tokenRequest and
// sBody ready (state 1 for a refresh, 0 for a new grant). Returns -1 with m_error set.
int CAuthentificationOAuth2::nPrepareTokenRequest(NHTTP::CHTTPRequest& tokenRequest, bool bUseStoredToken,
                                                  std::string& sBody) {
  m_error.Clear();
  sBody.clear();
  m_nTokenRequestState = 0;
  if (m_params.sTokenEndpoint.empty())
    return Fail(kErrOAuthGeneral, NHostBridge::sMessageText(kMsgOAuthNoTokenEndpoint)), -1;
  const STokenKey key = TokenKey();
  TFormFields aBody;
  if (bUseStoredToken) {
    std::int64_t nExpires = m_nExpiresUtc;
    // Loads from the store only when no token is in memory. The loaded expiry is kept only if the
    // token turns out to be usable.
    if (m_sAccessToken.empty() && m_pTokenStore)
      m_pTokenStore->bLoadAccessToken(m_pContext, key, &m_sAccessToken, &m_sTokenType, &nExpires);
    // A token is valid until its expiry second: one expiring at t is rejected once the clock reads
    // t.
    if (!m_sAccessToken.empty() && nNowUtc() < nExpires) {
      m_nExpiresUtc = nExpires;
      m_nTokenRequestState = 2;
      return 1;
    }
    m_sAccessToken.clear();
    std::string sRefresh;
    // An empty stored refresh token counts as none, so the code falls through to a new grant.
    if (m_pTokenStore && m_pTokenStore->bLoadRefreshToken(m_pContext, key, &sRefresh) && !sRefresh.empty()) {
      aBody = {{"grant_type", "refresh_token"}, {"refresh_token", sRefresh}, {"client_id", m_sUser}};
      if (!bOption(kOAuthOptNoClientSecret)) aBody.emplace_back("client_secret", m_sPassword);
      m_nTokenRequestState = 1;
    }
  }
  if (m_nTokenRequestState == 0) {
    m_sAccessToken.clear();
    // Cleared so that a redirect URI or verifier from an earlier flow cannot reach this body. The
    // body reads whatever the authorization step leaves in them.
    m_sRedirectUri.clear();
    m_sCodeVerifier.clear();
    // Interactive authorization runs only when an authorization endpoint is set, and its failure
    // ends with -1.
    if (!m_params.sAuthorizationEndpoint.empty() && !_bAuthorizeInteractively()) return -1;
    aBody = {{"grant_type", m_params.sGrantType}, {"scope", sScopesText()}, {"client_id", m_sUser}};
    if (!bOption(kOAuthOptNoClientSecret)) aBody.emplace_back("client_secret", m_sPassword);
    // The code and verifier are sent only for the authorization-code grant, whose name is compared
    // without regard to case.
    if (bEqualsNoCase(m_params.sGrantType, "AUTHORIZATION_CODE")) {
      aBody.emplace_back("code", m_sCode);
      if (!m_sCodeVerifier.empty()) aBody.emplace_back("code_verifier", m_sCodeVerifier);
    }
    for (const auto& [sName, sValue] : m_params.mTokenParams) aBody.emplace_back(sName, sValue);
    if (!m_sRedirectUri.empty()) aBody.emplace_back("redirect_uri", m_sRedirectUri);
  }
  NHTTP::CHTTPRequest request(NHTTP::kMimeFormUrlEncoded, NHTTP::kMethodPost);
  if (!request.bSetTarget(m_params.sTokenEndpoint)) return Fail(kErrOAuthGeneral, request.sError()), -1;
  request.SetHeader(NHTTP::kHdrAccept, "application/json");
  request.SetHeader(NHTTP::kHdrUserAgent, "QUIRN");
  tokenRequest = std::move(request);
  sBody = sFormEncode(aBody);
  return 0;
}

// A token endpoint that refused: for a refresh that means "authorize again";
// otherwise the provider's error code and description, never its body.
int CAuthentificationOAuth2::_nRefused(const NHTTP::CHTTPAnswer& answer) {
  // Only a 4xx counts as a refused refresh. A 5xx on a refresh still reports the provider's reason
  // below.
  if (m_nTokenRequestState == 1 && answer.nStatusClass() == 4) return 0;
  std::string sReason;
  NJSON::CJSON json;
  json.SetMaskErrorExcerpt(true);
  TFormFields aForm;
  // JSON is tried first, then a form body. In either case error and error_description are joined
  // with CRLF, e.g. "invalid_client\r\nClient authentication failed".
  if (json.bParse(answer.sRawBody()) && json.bFindElem() && json.bIsObject() && json.bIntoElem()) {
    for (const char* pszName : {"error", "error_description"})
      if (json.bFindElem(pszName, true) && json.pszGetText()) {
        sReason += (sReason.empty() ? "" : "\r\n") + std::string(json.pszGetText());
      }
  } else if (bParseForm(answer.sRawBody(), aForm)) {
    for (const char* pszName : {"error", "error_description"})
      if (const std::string* p = pFormValue(aForm, pszName)) sReason += (sReason.empty() ? "" : "\r\n") + *p;
  }
  sReason = NText::Utf8ToAnsi(sReason);
  Fail(kErrOAuthTokenAnswer,
       NHostBridge::sMessageText(kMsgOAuthTokenRefused, answer.sStatusLine().c_str(), sReason.c_str()));
  return -1;
}

bool CAuthentificationOAuth2::_bReadJsonAnswer(const std::string& sBody, const std::string& sType,
                                               std::string& sRefresh, std::int64_t& nExpiresIn,
                                               bool& bHasAccess) {
  NJSON::CJSON json;
  json.SetMaskErrorExcerpt(true);  // the text holds tokens
  // An optional path to the object that holds the token fields; empty means the root object.
  std::string sObject = sOption(kOAuthOptTokenPath);
  while (!sObject.empty() && sObject.back() == '/') sObject.pop_back();  // "/data/" is "/data"
  bool bOk = json.bParse(sBody) && json.bFindElem() &&
             (sObject.empty() || json.bGoToPath(sObject.c_str(), true)) && json.bIsObject() &&
             json.bIntoElem();
  if (!bOk) return Fail(kErrOAuthTokenAnswer, NHostBridge::sMessageText(kMsgOAuthMalformed, sType.c_str()));
  auto Read = [&](const char* pszName, std::string& sOut) {
    if (!json.bFindElem(pszName, true)) return false;
    CHostVariant v = json.GetValue();
    if (v.bIsEmpty()) return false;
    sOut = v.sText();
    return true;
  };
  std::string sAccess, sExpires;
  bHasAccess = Read("access_token", sAccess);
  if (bHasAccess) m_sAccessToken = sOption(kOAuthOptTokenPrefix) + sAccess;
  Read("token_type", m_sTokenType);
  // strtoll gives 0 for a non-numeric value, which later makes the token expire at once.
  if (Read("expires_in", sExpires)) nExpiresIn = std::strtoll(sExpires.c_str(), nullptr, 10);
  Read("refresh_token", sRefresh);
  Read("scope", m_sScope);
  const std::string sAccessPath = sOption(kOAuthOptAccessTokenPath);
  // The token's own path lies below the token object: from the root it is
  // the storage path (the two paths joined).
  if (bHasAccess && !sAccessPath.empty() && sAccessPath != "/access_token" &&
      json.bGoToPath(m_sStoragePath.c_str(), true) && !json.GetValue().bIsEmpty())
    m_sAccessToken = json.GetValue().sText();
  return true;
}

int CAuthentificationOAuth2::nReadTokenAnswer(const NHTTP::CHTTPAnswer& answer) {
  m_error.Clear();
  // Any non-2xx answer goes to _nRefused, and its 0 or -1 is returned unchanged.
  if (answer.nStatusClass() != 2) return _nRefused(answer);
  const std::string sType = sContentTypeText(answer);
  std::string sRefresh;
  std::int64_t nExpiresIn = 0;
  bool bHasAccess = false;
  // Cleared so that a token type from an earlier answer does not survive an answer without one.
  m_sTokenType.clear();
  if (answer.nContentType() == NHTTP::kMimeJson) {
    if (!_bReadJsonAnswer(answer.sRawBody(), sType, sRefresh, nExpiresIn, bHasAccess)) return -1;
  } else if (answer.nContentType() == NHTTP::kMimeFormUrlEncoded) {
    TFormFields aForm;
    // If decoding fails partway, the fields found so far remain, so a token that is missing is
    // reported below.
    bParseForm(answer.sRawBody(), aForm);
    if (const std::string* p = pFormValue(aForm, "access_token")) {
      bHasAccess = true;
      m_sAccessToken = sOption(kOAuthOptTokenPrefix) + *p;
    }
    if (const std::string* p = pFormValue(aForm, "token_type")) m_sTokenType = *p;
    if (const std::string* p = pFormValue(aForm, "expires_in"))
      nExpiresIn = std::strtoll(p->c_str(), nullptr, 10);
    if (const std::string* p = pFormValue(aForm, "refresh_token")) sRefresh = *p;
    if (const std::string* p = pFormValue(aForm, "scope")) m_sScope = *p;
  } else {
    return Fail(kErrOAuthTokenAnswer, NHostBridge::sMessageText(kMsgOAuthBadMimeType, sType.c_str())), -1;
  }
  if (!bHasAccess) {
    m_sAccessToken.clear();
    // A refresh answer without an access token returns 0, the same as a refused refresh.
    if (m_nTokenRequestState == 1) return 0;
    return Fail(kErrOAuthTokenAnswer, NHostBridge::sMessageText(kMsgOAuthNoAccessToken)), -1;
  }
  // Clamped to 0..0xFFFFFFFF because the store takes the lifetime as 32 bits. For example, "3600"
  // expires in an hour, while "-5" gives 0, so the token counts as expired at the next check.
  if (nExpiresIn < 0) nExpiresIn = 0;
  if (nExpiresIn > 0xFFFFFFFFll) nExpiresIn = 0xFFFFFFFFll;
  m_nExpiresUtc = nNowUtc() + nExpiresIn;
  if (m_pTokenStore) {
    const STokenKey key = TokenKey();
    // The refresh token is written only when the answer carries one.
    if (!sRefresh.empty()) m_pTokenStore->bStoreRefreshToken(m_pContext, key, sRefresh.c_str());
    m_pTokenStore->bStoreAccessToken(m_pContext, key, m_sAccessToken.c_str(), m_sTokenType.c_str(),
                                     static_cast<std::uint32_t>(nExpiresIn));
  }
  return 1;
}

bool CAuthentificationOAuth2::bAddBearer(NHTTP::CHTTPRequest& request) {
  m_error.Clear();
  const std::string sQueryName = sOption(kOAuthOptTokenQueryName);
  // With a query name option the token goes into the URL, with both name and value
  // percent-encoded, and no Authorization header is set.
  if (!sQueryName.empty()) {
    request.AddQueryParameter(sOAuthEncode(sQueryName), sOAuthEncode(m_sAccessToken), 0);
    return true;
  }
  // The header is "<type> <token>", using Bearer when the answer gave no type. If either part
  // fails bCheckHeaderText, false is returned and no header is added.
  const std::string sType = m_sTokenType.empty() ? std::string("Bearer") : m_sTokenType;
  if (!bCheckHeaderText(sType, "token_type") || !bCheckHeaderText(m_sAccessToken, "access_token"))
    return false;
  request.SetHeader(NHTTP::kHdrAuthorization, sType + " " + m_sAccessToken);
  return true;
}

}  // namespace NWWW
