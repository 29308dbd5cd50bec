// The authentication factory and the challenge choice of a 401 answer.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "auth/authentification.h"
#include "http/httpheader.h"
#include "webservice/hostvariant.h"
#include "webservice/oauthparameters.h"

class IHostServices;
class IHostObject;

namespace NHTTP {
class CHTTPRequest;
}  // namespace NHTTP

namespace NWWW {

// What the transport knows of the caller's credentials, for the factory.
struct SAuthSettings {
  std::string sUser;
  std::string sPassword;
  std::string sToken;  // bearer token
  // OAuth (scheme 5): the variant (1 or 2), the option map and the request
  // body value the OAuth 1.0a signature covers. Kept here so that the OAuth
  // classes plug into the factory without changing its callers.
  int nOAuthVersion = 0;
  std::map<std::string, std::string> mapOAuthOptions;
  const CHostVariant* pBody = nullptr;
  IHostServices* pHost = nullptr;
  // The OAuth parameter block (null: an empty one) and the host object whose
  // settings hold the providers' deployment values (may be null).
  const SOAuthParameters* pOAuthParams = nullptr;
  IHostObject* pHostObject = nullptr;
};

// The object for a scheme: null for 0, for Basic or Digest without a user
// name, and for OAuth with a variant other than 1 and 2. With a template, user
// name, password and token come from it instead of the settings. Scheme 3
// and every value above 5 give Basic.
std::unique_ptr<CAuthentification> CreateAuthentification(const SAuthSettings& settings,
                                                          const NHTTP::CHTTPRequest& request,
                                                          std::uint32_t nScheme,
                                                          const CAuthentification* pTemplate);

// Chooses among the challenges of a WWW-Authenticate (or Proxy-Authenticate)
// header: known schemes only, the smallest identifier wins and, among
// equals, the first; a Digest challenge counts only with algorithm MD5 or
// MD5-sess (or none) and qop absent or offering "auth". Returns the scheme
// (0: nothing usable) and the index of the chosen value in nIndex.
std::uint32_t nChooseChallenge(const NHTTP::CHTTPHeader& header, std::size_t& nIndex);
// A Digest challenge this module can answer (the rule above).
bool bIsUsableDigest(const NHTTP::SHeaderValue& challenge);
// The scheme of a challenge or credentials value ("Digest realm=..." gives 2).
std::uint32_t nValueScheme(const NHTTP::SHeaderValue& value);

}  // namespace NWWW
