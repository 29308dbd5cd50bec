// The OAuth settings a host hands to a web service client (and that the
// client's transport passes on to its OAuth 1.0a or OAuth 2 object).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "webservice/hostvariant.h"

// OAuth parameter block. For OAuth 1.0a only the variant and the two endpoint
// fields are used (request-token URL and access-token URL).
struct SOAuthParameters {
  std::uint32_t nVariant = 0;                               // 1 OAuth 1.0a, 2 OAuth 2
  std::string sAuthorizationEndpoint;                       // OAuth 1.0a: the request-token URL
  std::string sTokenEndpoint;                               // OAuth 1.0a: the access-token URL
  std::string sGrantType;                                   // "authorization_code" when empty
  std::vector<std::string> aScopes;                         // trimmed, empty ones dropped on use
  std::uint32_t nInteractionTimeout = 0;                    // seconds; 300 when 0
  std::map<std::string, std::string> mAuthorizationParams;  // appended to the authorization URL
  std::map<std::string, std::string> mTokenParams;          // appended to the token request body
};

// OAuth 2 option map: key to value; an absent key is "not set".
inline constexpr std::uint32_t kOAuthOptTokenPath = 1;        // JSON path of the token object
inline constexpr std::uint32_t kOAuthOptTokenQueryName = 2;   // query parameter in place of Authorization
inline constexpr std::uint32_t kOAuthOptRedirectPort = 3;     // fixed port of the redirect listener
inline constexpr std::uint32_t kOAuthOptFromPresets = 4;      // set by the object: completed from presets
inline constexpr std::uint32_t kOAuthOptTokenPrefix = 5;      // text put in front of the access token
inline constexpr std::uint32_t kOAuthOptAccessTokenPath = 6;  // JSON path of the access token
inline constexpr std::uint32_t kOAuthOptLocalhost = 7;        // redirect URI on "localhost"
inline constexpr std::uint32_t kOAuthOptNoClientSecret = 8;   // no client_secret in token requests
using TOAuthOptions = std::map<std::uint32_t, CHostVariant>;
