/*
 * Constructs the common OAuth base, taking the host's current context when a host is given and
 * releasing it on destruction.
 */
#include "auth/oauthbase.h"

namespace NWWW {

CAuthentificationOAuth::CAuthentificationOAuth(IHostServices* pHost, const char* pszUser,
                                               const char* pszPassword)
    : CAuthentification(kAuthOAuth, pszUser, pszPassword), m_pHost(pHost) {
  if (m_pHost) m_pContext = m_pHost->pGetCurrentContext();
}

CAuthentificationOAuth::~CAuthentificationOAuth() {
  if (m_pContext) m_pContext->Release();
}

bool CAuthentificationOAuth::bAddAuthorization(NHTTP::CHTTPRequest& /*request*/,
                                               const NHTTP::CHTTPAnswer* /*pAnswer*/) {
  return false;
}

void CAuthentificationOAuth::GetOAuthParameters(SOAuthParameters& out) {
  // The move leaves m_params in an unspecified state, so it is reset to an empty block before
  // CompleteParameters fills in its derived values again.
  out = std::move(m_params);
  m_params = SOAuthParameters();
  CompleteParameters();
}

void CAuthentificationOAuth::SetOAuthParameters(const SOAuthParameters& params) {
  m_params = params;
  CompleteParameters();
}

}  // namespace NWWW
