// The authentication steps of a send: credentials before the first request,
// and the answer to a 401 challenge (a new object when the server asks for
// another scheme, a failure when it refused the credentials it asked for).
#include "auth/authfactory.h"
#include "hostbridge/hostbridge.h"
#include "transport/transportsend.h"

namespace NHTTP {

bool CHTTPTransport::_bApplyAuthentication(CHTTPRequest& request, const CHTTPAnswer* pAnswer,
                                           SSendState& st) {
  if (st.bCallerAuthorization) return true;
  if (!st.pAuth) {
    if (m_nAuthScheme != NWWW::kAuthOAuth || pAnswer) return true;
    // OAuth with neither variant 1 nor 2: nothing that can sign.
    CHostVariant vScheme("OAuth");
    return Fail(NWWW::kErrAuthUnavailable, NHostBridge::sMessage(NWWW::kMsgAuthUnavailable, &vScheme));
  }
  if (st.pAuth->nScheme() == NWWW::kAuthOAuth) return _bApplyOAuth(*st.pAuth, request, st.pAnswer);
  if (st.pAuth->bAddAuthorization(request, pAnswer)) return true;
  return _bAuthFailure(*st.pAuth);
}

namespace {

// The server's reason for refusing credentials: its "error" and
// "error_description" parameters (RFC 6750), each when present.
std::string RefusalText(const SHeaderValue& challenge) {
  std::string s;
  for (const char* pszName : {"error", "error_description"})
    if (const SHeaderParam* p = challenge.pParam(pszName)) {
      if (!s.empty()) s += "\r\n";
      s += p->sValue;
    }
  return s;
}

}  // namespace

bool CHTTPTransport::_bChallenge(CHTTPRequest& request, CHTTPAnswer& answer, SSendState& st) {
  if (++st.nChallenges > m_nMaxChallenges) {
    std::string sLimit = std::to_string(m_nMaxChallenges);
    return Fail(kErrHttpStatus, NHostBridge::sMessageText(kMsgTooManyChallenges, sLimit.c_str()));
  }
  const CHTTPHeader* pChallenges = answer.pGetHeader(kHdrWWWAuthenticate);
  std::size_t nIndex = 0;
  const std::uint32_t nChosen = pChallenges ? NWWW::nChooseChallenge(*pChallenges, nIndex) : 0;
  if (nChosen == NWWW::kAuthNone) return _bStatusFailure(answer);
  const SHeaderValue& challenge = pChallenges->aValues()[nIndex];
  if (st.pAuth && !st.bCallerAuthorization && nChosen == st.pAuth->nScheme()) {
    // The server refused the credentials it asked for.
    if (nChosen != NWWW::kAuthDigest) {
      std::string sReason = RefusalText(challenge);
      if (sReason.empty()) return _bStatusFailure(answer);
      return Fail(kErrHttpStatus, std::move(sReason));
    }
    // Digest: a stale nonce (RFC 7616 3.3) means the password was right:
    // answer the fresh nonce once.
    const SHeaderParam* pStale = challenge.pParam("stale");
    const bool bStale = pStale && bEqualsNoCase(pStale->sValue, "true") && !st.bStaleRetried;
    if (request.pGetHeader(kHdrAuthorization) && !bStale) return _bStatusFailure(answer);
    if (bStale) st.bStaleRetried = true;
  }
  st.bCallerAuthorization = false;
  if (!st.pAuth || st.pAuth->nScheme() != nChosen) {
    std::unique_ptr<NWWW::CAuthentification> pNew =
        NWWW::CreateAuthentification(AuthSettings(), request, nChosen, st.pAuth.get());
    // No credentials for the scheme asked: sending again would only be
    // refused again.
    if (!pNew) return _bStatusFailure(answer);
    st.pAuth = std::move(pNew);
  }
  return _bApplyAuthentication(request, &answer, st);
}

}  // namespace NHTTP
