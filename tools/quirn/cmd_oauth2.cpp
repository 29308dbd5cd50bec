// quirn oauth2 authorize [options]: the OAuth 2 authorization alone (the
// browser round trip, slot 47), leaving the token in the token store.
// quirn oauth2 forget --token-url URL [--client-id ID]: drops kept tokens.
#include <cstdio>
#include <string>

#include "foundation/codepage.h"
#include "quirn/commands.h"
#include "quirn/quirnhost.h"
#include "quirn/released.h"
#include "quirn/restoauth.h"
#include "webservice/clientwebservice.h"
#include "webservice/module.h"

namespace {

const char* kUsage = "oauth2 authorize|forget [options]  OAuth 2 authorization alone, or drop kept tokens";

// Printed after the usage line (kUsage), by quirn oauth2 --help and quirn help oauth2.
const char* kHelp =
    "subcommands: authorize forget\n"
    "  authorize --client-id ID [--client-secret S] --auth-url URL --token-url URL\n"
    "            [--scope S] [--redirect-port P] [--localhost] [--auth-timeout SECONDS] [--server TEXT]\n"
    "  forget --token-url URL [--client-id ID]\n"
    "authorize opens the browser on the authorization URL (always, even when a token is kept),\n"
    "exchanges the code and keeps the token in the token store, where quirn rest --auth oauth2\n"
    "with the same options finds it. --server names the server the token is for (default: the\n"
    "token URL); with it, what the options leave out comes from the presets of known providers,\n"
    "the protected settings file of quirn's folder and the provider's OpenID configuration.\n"
    "forget drops the tokens kept for the token URL (and client id).\n"
    "Exit status: 0 success, 1 failure, 2 usage error.\n";

// Used as g_oauth2's help function and by Help after the usage line. The shared OAuth option text
// follows this command's own text.
void PrintOAuth2Help() {
  std::fputs(kHelp, stdout);
  std::fputs(NQuirnOAuth::kOAuthHelp, stdout);
}

int Help() {
  std::printf("usage: quirn %s\n", kUsage);
  PrintOAuth2Help();
  return kExitOk;
}

int Usage(const std::string& sWhy) {
  std::fprintf(stderr,
               "quirn oauth2: %s\nusage: quirn oauth2 authorize|forget [options] (quirn oauth2 --help)\n",
               sWhy.c_str());
  return kExitUsage;
}

// An empty file name from the token store is shown as a memory-only store.
std::string sStoreText() {
  const std::string& sFile = NQuirn::Host().Tokens().sFile();
  return sFile.empty() ? std::string("the token store (memory only: no home folder)") : sFile;
}

// bCompleteOAuthOptions is told whether --server was given, and a failure there counts as a usage
// error. The client kind is a fixed GET over HTTPS, passed as the address of vKind, which lives
// until the factory call returns.
int Authorize(SQuirnContext& ctx, NQuirnOAuth::SOAuthOptions& o, const std::string& sServer) {
  std::string sError;
  if (!NQuirnOAuth::bCompleteOAuthOptions("oauth2", o, sError, !sServer.empty())) return Usage(sError);
  CHostVariant vKind("GET;HTTPS");
  NQuirn::PReleased<IClientWebService> pClient(static_cast<IClientWebService*>(ctx.pModule->pCreateObject(
      kKindWebServiceClient, NQuirn::pHostObject(), reinterpret_cast<std::uint64_t>(&vKind))));
  if (!pClient) {
    std::fprintf(stderr, "quirn oauth2: the module made no web service client\n");
    return kExitFailure;
  }
  NQuirnOAuth::ApplyOAuth(*pClient, "oauth2", o);
  // The target is --server when given, otherwise the token URL, converted to module text; the
  // success message converts it back to UTF-8.
  std::string sTarget = NText::Utf8ToAnsi(sServer.empty() ? o.sTokenUrl : sServer);
  if (!pClient->bAuthorizeServer(sTarget.c_str())) {
    std::string sMessage = NText::AnsiToUtf8(pClient->pszGetLastError());
    std::fprintf(stderr, "quirn oauth2: %s\n",
                 sMessage.empty() ? "the authorization failed" : sMessage.c_str());
    return kExitFailure;
  }
  std::printf("authorized: the token for %s is kept in %s\n", NText::AnsiToUtf8(sTarget).c_str(),
              sStoreText().c_str());
  return kExitOk;
}

int Forget(const NQuirnOAuth::SOAuthOptions& o) {
  if (o.sTokenUrl.empty()) return Usage("forget needs --token-url");
  // n is the number the store reports as dropped. Zero is not an error and gets its own message.
  std::size_t n = NQuirn::Host().Tokens().nForget(o.sTokenUrl, o.sClientId);
  if (n == 0)
    std::printf("no token was kept for %s\n", o.sTokenUrl.c_str());
  else
    std::printf("forgot %zu token%s for %s in %s\n", n, n == 1 ? "" : "s", o.sTokenUrl.c_str(),
                sStoreText().c_str());
  return kExitOk;
}

// Options are parsed before the action is checked, so a bad option is reported even for an unknown
// action, and --help anywhere after the action wins. Both actions share one option set; Forget
// reads only the token URL and client id from it.
int RunOAuth2(SQuirnContext& ctx) {
  const std::vector<std::string>& a = ctx.aArgs;
  if (a.empty()) return Usage("authorize or forget is needed");
  if (a[0] == "--help" || a[0] == "-h") return Help();
  NQuirnOAuth::SOAuthOptions o;
  std::string sServer, sError;
  for (std::size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "--help" || a[i] == "-h") return Help();
    if (a[i] == "--server") {
      if (i + 1 >= a.size()) return Usage("--server needs a value");
      sServer = a[++i];
      continue;
    }
    // A negative result is an error with sError set, and zero means the argument is neither an
    // OAuth option nor --server.
    int n = NQuirnOAuth::nParseOAuthOption(a, i, o, sError);
    if (n < 0) return Usage(sError);
    if (n == 0) return Usage("unknown argument " + a[i]);
  }
  if (a[0] == "authorize") return Authorize(ctx, o, sServer);
  if (a[0] == "forget") return Forget(o);
  return Usage("unknown action " + a[0]);
}

const CQuirnCommand g_oauth2("oauth2", kUsage, &RunOAuth2, true, &PrintOAuth2Help);

}  // namespace
