// OAuth steps of a send. OAuth 1.0a: the request-token and access-token
// requests, then the real request signed with the access token. OAuth 2: a
// stored, refreshed or newly authorized token, then the bearer header. Token
// requests go on side connections; the real request then goes back to its
// own server.
#include "auth/oauth1.h"
#include "auth/oauth2.h"
#include "hostbridge/hostbridge.h"
#include "transport/transportsend.h"

namespace NHTTP {

bool CHTTPTransport::_bAuthFailure(const NWWW::CAuthentification& auth) {
  if (auth.Error().bFailed()) return Fail(auth.Error().dwCode, auth.Error().sText);
  return Fail(kErrTransportGeneral, NHostBridge::sMessageText(kMsgOAuthUnavailable));
}

bool CHTTPTransport::_bConnectTo(const CHTTPRequest& request) {
  if (m_socket.bIsConnected() && !m_bPeerCloses && request.sHost() == m_sHost && request.nPort() == m_nPort &&
      request.bTls() == m_bTls)
    return true;
  return bConnect(request.sHost(), request.nPort(), request.bTls());
}

// One request and its answer, whatever its status.
bool CHTTPTransport::_bSendSide(CHTTPRequest& request, const CHostVariant& vBody, CHTTPAnswer& answer) {
  answer.Reset();
  if (!_bConnectTo(request)) return false;
  std::string sBytes;
  if (request.nWrite(vBody, sBytes) != kErrNone) return Fail(request.dwError(), request.sError());
  return _bExchange(request, sBytes, answer);
}

bool CHTTPTransport::_bRunOAuth2(NWWW::CAuthentificationOAuth2& oauth, bool bUseStored) {
  // At most: a refresh that gives nothing, then a full authorization.
  for (int nRound = 0; nRound < 2; ++nRound) {
    CHTTPRequest tokenRequest;
    std::string sBody;
    int n = oauth.nPrepareTokenRequest(tokenRequest, bUseStored, sBody);
    if (n < 0) return _bAuthFailure(oauth);
    if (n == 1) return true;
    CHTTPAnswer answer;
    if (!_bSendSide(tokenRequest, CHostVariant(sBody), answer)) return false;
    n = oauth.nReadTokenAnswer(answer);
    if (n == 1) return true;
    if (n < 0) return _bAuthFailure(oauth);
    bUseStored = false;
  }
  return _bAuthFailure(oauth);
}

bool CHTTPTransport::_bApplyOAuth(NWWW::CAuthentification& auth, CHTTPRequest& request,
                                  CHTTPAnswer* pAnswer) {
  if (auto* p2 = dynamic_cast<NWWW::CAuthentificationOAuth2*>(&auth)) {
    if (!_bRunOAuth2(*p2, true)) return false;
    if (!p2->bAddBearer(request)) return _bAuthFailure(*p2);
    return _bConnectTo(request);
  }
  auto* p1 = dynamic_cast<NWWW::CAuthentificationOAuth1*>(&auth);
  if (!p1) return _bAuthFailure(auth);
  if (!p1->bNeedsTokenExchange()) return p1->bSignRequest(request, nullptr) || _bAuthFailure(*p1);
  // A step that fails leaves its answer with the caller, status and all.
  auto Keep = [&](CHTTPAnswer& a, bool bOk) {
    if (!bOk && pAnswer) *pAnswer = std::move(a);
    return bOk;
  };
  CHTTPAnswer requestToken, accessToken;
  if (!p1->bSignForRequestToken(request)) return _bAuthFailure(*p1);
  if (!Keep(requestToken, _bSendSide(request, CHostVariant(), requestToken))) return false;
  if (requestToken.nStatusClass() != 2) return Keep(requestToken, _bStatusFailure(requestToken));
  if (!p1->bSignForAccessToken(request, requestToken)) return Keep(requestToken, _bAuthFailure(*p1));
  if (!Keep(accessToken, _bSendSide(request, CHostVariant(), accessToken))) return false;
  if (accessToken.nStatusClass() != 2) return Keep(accessToken, _bStatusFailure(accessToken));
  if (!p1->bSignRequest(request, &accessToken)) return Keep(accessToken, _bAuthFailure(*p1));
  return _bConnectTo(request);
}

bool CHTTPTransport::bAuthorizeServer(const char* pszServer, CHTTPAnswer& answer) {
  m_error.Clear();
  answer.Reset();
  NWWW::CAuthentificationOAuth2 oauth(NHostBridge::pHostServices(), m_pHost, m_sUser.c_str(),
                                      m_sPassword.c_str(), pszServer ? pszServer : "", m_mapOAuthOptions);
  SOAuthParameters params = m_oauthParams;
  params.nVariant = 2;
  oauth.SetOAuthParameters(params);
  bool bOk = _bRunOAuth2(oauth, false);
  m_socket.bGracefullShutdown();
  return bOk;
}

}  // namespace NHTTP
