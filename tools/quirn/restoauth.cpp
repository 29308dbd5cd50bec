/*
 * Parses, completes and applies the OAuth options of the REST commands. A command's own parser
 * calls nParseOAuthOption for each word. bCompleteOAuthOptions then fills secrets from the
 * settings and checks what the chosen scheme needs. ApplyOAuth moves the result onto a client.
 * bAny records that any OAuth option appeared, so such options without --auth can be rejected.
 */
#include "quirn/restoauth.h"

#include <cstdlib>

#include "foundation/codepage.h"
#include "quirn/quirnhost.h"
#include "webservice/clientwebservice.h"

namespace NQuirnOAuth {

const char* const kOAuthHelp =
    "\n"
    "OAuth (quirn rest and quirn oauth2):\n"
    "      --auth oauth2            OAuth 2 authorization code: the first call opens the browser\n"
    "                               ($BROWSER, else xdg-open) on the authorization URL and takes\n"
    "                               its redirect on 127.0.0.1; the token is kept in the token store\n"
    "                               (~/.config/quirn/tokens, mode 0600), reused, then refreshed\n"
    "      --client-id ID           the client id\n"
    "      --client-secret S        the client secret (or the setting QUIRN_OAUTH2_CLIENT_SECRET)\n"
    "      --auth-url URL           the provider's authorization endpoint\n"
    "      --token-url URL          the provider's token endpoint\n"
    "      --scope S                a scope (repeatable, or several separated by blanks)\n"
    "      --redirect-port P        a fixed port for the redirect listener (default: a free one)\n"
    "      --localhost              redirect to http://localhost:P (listens on 127.0.0.1 and ::1)\n"
    "      --auth-timeout SECONDS   the time the user has to authorize (default 300)\n"
    "      --auth oauth1            OAuth 1.0a HMAC-SHA1 signatures\n"
    "      --consumer-key K         the consumer key\n"
    "      --consumer-secret S      the consumer secret (or QUIRN_OAUTH1_CONSUMER_SECRET)\n"
    "      --token T                an access token already held (with --token-secret S, or\n"
    "                               QUIRN_OAUTH1_TOKEN_SECRET); none: signed without a token\n"
    "      --request-token-url URL  with --access-token-url URL: fetch a token before each request\n"
    "Secrets given in the settings file are read only when the file is readable by its owner alone.\n"
    "\n"
    "Examples:\n"
    "  quirn rest --auth oauth2 --client-id app --auth-url https://idp.example/authorize \\\n"
    "      --token-url https://idp.example/token --scope 'read write' GET https://api.example/v1/me\n"
    "  quirn oauth2 authorize --client-id app --auth-url ... --token-url ... --scope read\n"
    "  quirn oauth2 forget --token-url https://idp.example/token [--client-id app]\n"
    "  quirn rest --auth oauth1 --consumer-key key --token T GET https://api.example/items\n";

namespace {

// Allows at most nine digits, so strtoul cannot pass 32 bits before the range check. "0" passes
// here, and the callers reject it. Example: "65536" with nMax 65535 fails.
bool bNumber(const std::string& s, std::uint32_t nMax, std::uint32_t& n) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  n = static_cast<std::uint32_t>(std::strtoul(s.c_str(), nullptr, 10));
  return n <= nMax;
}

std::string sSetting(const char* pszKey) { return NQuirn::Host().Settings().sGet(pszKey); }

}  // namespace

int nParseOAuthOption(const std::vector<std::string>& aArgs, std::size_t& i, SOAuthOptions& o,
                      std::string& sError) {
  const std::string& s = aArgs[i];
  struct SText {
    const char* pszName;
    std::string* p;
  };
  // Each of these options takes one text value, and a repeated option overwrites the earlier
  // value.
  const SText kTexts[] = {{"--client-id", &o.sClientId},
                          {"--client-secret", &o.sClientSecret},
                          {"--auth-url", &o.sAuthUrl},
                          {"--token-url", &o.sTokenUrl},
                          {"--consumer-key", &o.sConsumerKey},
                          {"--consumer-secret", &o.sConsumerSecret},
                          {"--token-secret", &o.sTokenSecret},
                          {"--request-token-url", &o.sRequestTokenUrl},
                          {"--access-token-url", &o.sAccessTokenUrl}};
  // Takes the next word as the value and leaves i on that word. A missing value sets sError and
  // gives false.
  auto bValue = [&](std::string& sOut) {
    if (i + 1 >= aArgs.size()) return sError = s + " needs a value", false;
    sOut = aArgs[++i];
    return true;
  };
  std::string v;
  for (const SText& t : kTexts)
    if (s == t.pszName) return o.bAny = true, bValue(*t.p) ? 1 : -1;
  if (s == "--scope") {
    if (!bValue(v)) return -1;
    std::size_t n = 0;
    // Splits on spaces and skips runs of them, so "read  write" gives read and write. For the last
    // word nEnd is npos, so substr takes the rest and the next search ends the loop.
    while ((n = v.find_first_not_of(' ', n)) != std::string::npos) {
      std::size_t nEnd = v.find(' ', n);
      o.aScopes.push_back(v.substr(n, nEnd - n));
      n = nEnd;
    }
  } else if (s == "--redirect-port") {
    // Zero is refused because 0 in the options means no fixed port.
    if (!bValue(v) || !bNumber(v, 65535, o.nRedirectPort) || o.nRedirectPort == 0)
      return sError = "--redirect-port needs a port from 1 to 65535", -1;
  } else if (s == "--auth-timeout") {
    // The limit is one day. Zero is refused because it is also the value when the option is
    // absent.
    if (!bValue(v) || !bNumber(v, 86400, o.nTimeoutSeconds) || o.nTimeoutSeconds == 0)
      return sError = "--auth-timeout needs seconds from 1 to 86400", -1;
  } else if (s == "--localhost") {
    o.bLocalhost = true;
  } else {
    // Not an OAuth word, so i and o stay untouched for the caller's own options.
    return 0;
  }
  o.bAny = true;
  return 1;
}

bool bCompleteOAuthOptions(const std::string& sAuth, SOAuthOptions& o, std::string& sError,
                           bool bServerGiven) {
  if (sAuth == "oauth2") {
    if (o.sClientSecret.empty()) o.sClientSecret = sSetting("QUIRN_OAUTH2_CLIENT_SECRET");
    // The settings secret is looked up before the check. With bServerGiven, a missing client id or
    // endpoint is not an error.
    if (!bServerGiven && (o.sClientId.empty() || o.sAuthUrl.empty() || o.sTokenUrl.empty()))
      return sError = "--auth oauth2 needs --client-id, --auth-url and --token-url", false;
    return true;
  }
  if (sAuth == "oauth1") {
    if (o.sConsumerSecret.empty()) o.sConsumerSecret = sSetting("QUIRN_OAUTH1_CONSUMER_SECRET");
    // The token secret is read from the settings only when a token was given.
    if (!o.sToken.empty() && o.sTokenSecret.empty()) o.sTokenSecret = sSetting("QUIRN_OAUTH1_TOKEN_SECRET");
    if (o.sConsumerKey.empty()) return sError = "--auth oauth1 needs --consumer-key", false;
    // Both token endpoints are needed, or neither. Giving only --request-token-url fails.
    if (o.sRequestTokenUrl.empty() != o.sAccessTokenUrl.empty())
      return sError = "--request-token-url and --access-token-url go together", false;
    return true;
  }
  // Any other sAuth, including empty, succeeds unless an OAuth option was given.
  if (o.bAny) return sError = "OAuth options need --auth oauth1 or --auth oauth2", false;
  return true;
}

void ApplyOAuth(IClientWebService& c, const std::string& sAuth, const SOAuthOptions& o) {
  // Selects the OAuth scheme with no credentials first. The OAuth 2 branch sets it again with the
  // client id and secret.
  c.SetAuthentication(nullptr, nullptr, kWSAuthOAuth);
  SOAuthParameters params;
  TOAuthOptions options;
  if (sAuth == "oauth1") {
    // The keys are converted to the module's code page, while the endpoint and token fields of
    // params are passed as they are.
    c.SetOAuth1Keys(NText::Utf8ToAnsi(o.sConsumerKey).c_str(), NText::Utf8ToAnsi(o.sConsumerSecret).c_str());
    params.nVariant = 1;
    params.sAuthorizationEndpoint = o.sRequestTokenUrl;
    params.sTokenEndpoint = o.sAccessTokenUrl;
    if (!o.sToken.empty())
      params.mTokenParams = {{"oauth_token", o.sToken}, {"oauth_token_secret", o.sTokenSecret}};
  } else {
    c.SetAuthentication(NText::Utf8ToAnsi(o.sClientId).c_str(), NText::Utf8ToAnsi(o.sClientSecret).c_str(),
                        kWSAuthOAuth);
    params.nVariant = 2;
    params.sAuthorizationEndpoint = o.sAuthUrl;
    params.sTokenEndpoint = o.sTokenUrl;
    params.aScopes = o.aScopes;
    params.nInteractionTimeout = o.nTimeoutSeconds;
    // A port is passed, as text, only when one was chosen. Otherwise the option stays unset.
    if (o.nRedirectPort) options[kOAuthOptRedirectPort] = CHostVariant(std::to_string(o.nRedirectPort));
    if (o.bLocalhost) options[kOAuthOptLocalhost].SetBool(true);
  }
  c.SetOAuthParameters(params, options);
}

}  // namespace NQuirnOAuth
