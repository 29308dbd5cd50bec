// The browser round trip of the authorization-code flow: a listener on the
// loopback interface, the authorization URL with a fresh state and a PKCE
// challenge (S256), the host's browser, and the one redirect that carries
// our state, answered with the result page.
#include <thread>

#include "auth/oauth2.h"
#include "auth/oauth2page.h"
#include "auth/oauth2redirect.h"
#include "auth/oauthencode.h"
#include "auth/oautherrors.h"
#include "foundation/codepage.h"
#include "foundation/hash.h"
#include "foundation/system.h"
#include "hostbridge/hostbridge.h"

namespace NWWW {

namespace {

using Clock = std::chrono::steady_clock;

// RFC 7636 4.1 and 4.2: 32 random bytes as the verifier, its SHA-256 as
// the challenge, both in unpadded base64url.
bool bMakePkce(std::string& sVerifier, std::string& sChallenge) {
  // 32 bytes give a 43-character base64url verifier, and the 32-byte SHA-256 digest gives a
  // 43-character challenge.
  unsigned char ab[32];
  if (!NSystem::RandomBytes(ab, sizeof ab)) return false;
  sVerifier = sBase64Url(ab, sizeof ab);
  CHashGen::CHashSHA2_256 sha;
  // The digest is taken over the verifier's text, not the raw bytes.
  const std::uint8_t* p = sha.pComputeDigest(sVerifier.data(), sVerifier.size());
  sChallenge = sBase64Url(p, sha.nDigestSize());
  return true;
}

// Accepts digits only, up to 65535: "8080" gives 8080, while "80a" and "70000" give 0, as does an
// empty text.
std::uint32_t nPortOption(const std::string& s) {
  std::uint32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
    if (n > 65535) return 0;
  }
  return n;
}

}  // namespace

bool CAuthentificationOAuth2::_bFailInteraction(const std::string& sReason) {
  return Fail(kErrOAuthInteraction, NHostBridge::sMessageText(kMsgOAuthInteraction, sReason.c_str()));
}

bool CAuthentificationOAuth2::_bAuthorizeInteractively() {
  m_sCode.clear();
  m_sState.clear();
  // The same option decides both how the listener opens and which host name the redirect URI
  // carries, so the two match.
  const bool bLocalhost = bOption(kOAuthOptLocalhost);
  CRedirectLease lease;
  std::string sError;
  if (!lease.bOpen(nPortOption(sOption(kOAuthOptRedirectPort)), bLocalhost, sError))
    return _bFailInteraction(sError);
  m_sRedirectUri = (bLocalhost ? "http://localhost:" : "http://127.0.0.1:") + std::to_string(lease.nPort());
  bool bOk = false;
  // bOk is written by the worker and read only after join, and lease and this object outlive the
  // thread because join precedes the return.
  std::thread worker([&] { bOk = _bRunInteraction(lease); });
  worker.join();
  return bOk;
}

bool CAuthentificationOAuth2::_bRunInteraction(CRedirectLease& lease) {
  std::string sChallenge;
  // A new state per run; failing to make it or the PKCE pair gives the same message.
  m_sState = NSystem::NewUuid();
  if (m_sState.empty() || !bMakePkce(m_sCodeVerifier, sChallenge))
    return _bFailInteraction(NHostBridge::sMessageText(kMsgOAuthNoState, "random"));
  // Registered before the browser opens, so that an early redirect is already matched.
  lease.Register(m_sState);
  TFormFields aQuery = {
      {"response_type", "code"},        {"client_id", m_sUser},           {"state", m_sState},
      {"scope", sScopesText()},         {"redirect_uri", m_sRedirectUri}, {"code_challenge", sChallenge},
      {"code_challenge_method", "S256"}};
  // The block's own authorization parameters follow the fixed ones, with no duplicate removal.
  for (const auto& [sName, sValue] : m_params.mAuthorizationParams) aQuery.emplace_back(sName, sValue);
  const std::string sEndpoint = m_params.sAuthorizationEndpoint;
  // An endpoint that already has a query gets "&" instead of "?".
  const std::string sUrl =
      sEndpoint + (sEndpoint.find('?') == std::string::npos ? "?" : "&") + sFormEncode(aQuery);
  if (!m_pHost || !m_pHost->bOpenUrl(sUrl.c_str()))
    return _bFailInteraction(NHostBridge::sMessageText(kMsgOAuthNoBrowser));

  SRedirectArrival arrival;
  std::string sError;
  // nWait returns a negative value on error, 0 on timeout, and otherwise fills arrival.
  const int nResult =
      lease.nWait(Clock::now() + std::chrono::seconds(m_params.nInteractionTimeout), arrival, sError);
  if (nResult < 0) return _bFailInteraction(sError);
  if (nResult == 0) return _bFailInteraction(NHostBridge::sMessageText(kMsgOAuthTimeout));
  return _bHandleRedirect(arrival);
}

bool CAuthentificationOAuth2::_bHandleRedirect(SRedirectArrival& arrival) {
  // Failure texts are in the host's code page; the page is UTF-8.
  std::string sFailure;
  if (arrival.dwParseError != 0) {
    sFailure = NHostBridge::sMessageText(kMsgOAuthRedirectFailed, arrival.sParseError.c_str());
  } else {
    const NHTTP::CHTTPRequest& r = arrival.request;
    const std::string* pState = r.pQueryValue("state");
    const std::string* pCode = r.pQueryValue("code");
    // The state is checked before the code, so a missing or different state fails even when a code
    // is present.
    if (!pState || *pState != m_sState) {
      sFailure = NHostBridge::sMessageText(kMsgOAuthStateDiffers);
    } else if (!pCode || pCode->empty()) {
      const std::string* pDescription = r.pQueryValue("error_description");
      const std::string* pErrorCode = r.pQueryValue("error");
      // The provider's description is preferred over its bare error code, and both are converted
      // from UTF-8 to the host code page.
      if (pDescription && !pDescription->empty())
        sFailure = NText::Utf8ToAnsi(*pDescription);
      else if (pErrorCode && !pErrorCode->empty())
        sFailure = NHostBridge::sMessageText(kMsgOAuthProviderError, NText::Utf8ToAnsi(*pErrorCode).c_str());
      else
        sFailure = NHostBridge::sMessageText(kMsgOAuthNoRedirect);
    } else {
      // m_sCode is left for the token request that follows.
      m_sCode = *pCode;
    }
  }
  const bool bSuccess = sFailure.empty();
  const std::string sDetail =
      NText::AnsiToUtf8(bSuccess ? NHostBridge::sMessageText(kMsgOAuthAuthorized) : sFailure);
  // Every arrival gets an answer, including one that failed to parse: 200 with the success page or
  // 500 with the failure page.
  arrival.pSocket->dwSendValue(sPageAnswer(bSuccess ? 200 : 500, sResultPage(bSuccess, sDetail)));
  arrival.pSocket->bGracefullShutdown();
  if (bSuccess) return true;
  return Fail(kErrOAuthRedirect, sFailure);
}

}  // namespace NWWW
