// Common base of OAuth 1.0a and OAuth 2: the host services, the host context
// passed to every token store call, and the OAuth parameter block. Neither
// variant puts a header through bAddAuthorization: the transport drives their
// token exchanges (oauth1.h, oauth2.h) and then asks them to sign or add the
// token.
#pragma once
#include "auth/authentification.h"
#include "webservice/hostinterfaces.h"
#include "webservice/oauthparameters.h"

namespace NWWW {

class CAuthentificationOAuth : public CAuthentification {
 public:
  // pHost may be null (no token store, no browser); the context is taken
  // from it now and released with the object.
  CAuthentificationOAuth(IHostServices* pHost, const char* pszUser, const char* pszPassword);
  ~CAuthentificationOAuth() override;
  CAuthentificationOAuth(const CAuthentificationOAuth&) = delete;
  CAuthentificationOAuth& operator=(const CAuthentificationOAuth&) = delete;

  // Slot 3: false and nothing added (the transport runs the OAuth steps).
  bool bAddAuthorization(NHTTP::CHTTPRequest& request, const NHTTP::CHTTPAnswer* pAnswer) override;
  // Slot 5: moves the block out (this object's block is left empty, then
  // completed again). Slot 6: copies a block in, then completes it.
  virtual void GetOAuthParameters(SOAuthParameters& out);
  virtual void SetOAuthParameters(const SOAuthParameters& params);

  const SOAuthParameters& Parameters() const { return m_params; }

 protected:
  // Fills what the variant derives from the block (OAuth 2: presets).
  virtual void CompleteParameters() {}

  IHostServices* m_pHost;
  IHostContext* m_pContext = nullptr;
  SOAuthParameters m_params;
};

}  // namespace NWWW
