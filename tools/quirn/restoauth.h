// OAuth options of quirn rest and quirn oauth2: OAuth 2 with the browser's
// authorization (tokens kept in the host's token store) and OAuth 1.0a
// signing. Secrets come from the command line or from the settings file
// (QUIRN_OAUTH2_CLIENT_SECRET, QUIRN_OAUTH1_CONSUMER_SECRET,
// QUIRN_OAUTH1_TOKEN_SECRET), which quirn reads only when it is private.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IClientWebService;

namespace NQuirnOAuth {

struct SOAuthOptions {
  // OAuth 2.
  std::string sClientId, sClientSecret, sAuthUrl, sTokenUrl;
  std::vector<std::string> aScopes;
  std::uint32_t nRedirectPort = 0;
  std::uint32_t nTimeoutSeconds = 0;  // the user's time to authorize
  bool bLocalhost = false;            // redirect URI on localhost
  // OAuth 1.0a.
  std::string sConsumerKey, sConsumerSecret, sToken, sTokenSecret, sRequestTokenUrl, sAccessTokenUrl;
  bool bAny = false;  // an option of this file was given
};

// Takes aArgs[i] (and its value) when it is one of the options above:
// 1 taken (i moved past the value), 0 not an OAuth option, -1 usage error.
int nParseOAuthOption(const std::vector<std::string>& aArgs, std::size_t& i, SOAuthOptions& o,
                      std::string& sError);
// Checks the options for "--auth oauth1" or "oauth2" (sAuth), filling the
// secrets the command line left out from the settings. With bServerGiven
// (quirn oauth2 authorize --server) client and endpoints may come from the
// module's presets and the protected settings instead. False with the reason.
bool bCompleteOAuthOptions(const std::string& sAuth, SOAuthOptions& o, std::string& sError,
                           bool bServerGiven = false);
// Sets scheme 5 and the keys or parameters on the client.
void ApplyOAuth(IClientWebService& c, const std::string& sAuth, const SOAuthOptions& o);

extern const char* const kOAuthHelp;

}  // namespace NQuirnOAuth
