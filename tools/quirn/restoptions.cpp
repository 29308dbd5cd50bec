/*
 * Turns quirn rest's argument list into an SRestOptions and holds the help text printed for it.
 * bParseRestOptions walks the arguments once. It hands each one first to the shared transport
 * parser, then to its own options, then to the OAuth parser, and collects whatever is left as
 * METHOD and URL. The combinations are checked only after the walk. nAuthScheme later reads the
 * filled options to choose the credentials scheme, and bSplitPair and bParseForm split the
 * name=value arguments.
 */
#include "quirn/restoptions.h"

#include <algorithm>
#include <cctype>

namespace NQuirnRest {

const char* const kRestHelp =
    "usage: quirn rest [options] METHOD URL\n"
    "Sends one HTTP request through the module's web service client (kind 35) and writes the\n"
    "answer's body to standard output, byte for byte.\n"
    "\n"
    "  METHOD                       GET POST PUT HEAD DELETE TRACE PATCH CONNECT OPTIONS\n"
    "  URL                          http://host[:port]/path?query or https://...; [::1] for IPv6;\n"
    "                               user:password@ in it sends Basic credentials\n"
    "  -H, --header 'Name: value'   an extra request header (repeatable)\n"
    "  -d, --data TEXT              the request body; its type follows its first character\n"
    "                               ('<' XML, '{' or '[' JSON, else text) unless --content-type\n"
    "      --data-file FILE         the body read from FILE (type from its extension)\n"
    "  -F, --form name=value        a multipart/form-data field (repeatable);\n"
    "      --form name=@FILE[;type=T]  a file part, typed from its extension or by T\n"
    "      --param name=value       a parameter (repeatable): the query, or without a body\n"
    "                               the form-encoded body of POST, PUT, DELETE, PATCH\n"
    "      --content-type TYPE      the request's Content-Type\n"
    "  -u, --user USER:PASSWORD     credentials, answered to the server's challenge\n"
    "      --auth basic|digest|bearer  send that scheme (basic: at once); default: what the\n"
    "                               server's 401 offers (Basic before Digest before Bearer)\n"
    "      --token TOKEN            a bearer token (implies --auth bearer)\n"
    "      --header-formula 'Name=FORMULA'  a header computed by the host's formula engine\n"
    "      --cookie-probe           send the request once first to collect its cookies\n"
    "      --cafile FILE            a CA trusted besides the system's (setting WEBSERVICE_CAFILE)\n"
    "      --cert FILE              a client certificate (PKCS#12 or PEM with its key) offered\n"
    "                               when the server asks (setting WEBSERVICE_CLIENTCERT)\n"
    "      --cert-password FILE     the certificate's password, read from FILE (mode 0600;\n"
    "                               or the setting WEBSERVICE_CLIENTCERT_PASSWORD)\n"
    "      --timeout SECONDS        bound on connecting and on every wait for data\n"
    "      --trace FILE             the socket trace (credentials masked), in FILE's folder,\n"
    "                               named from FILE with a number added (ws.txt: ws_00000000.txt)\n"
    "  -i, --include                the status line and headers before the body\n"
    "  -o, --output FILE            write the body to FILE, whole or not at all\n"
    "\n"
    "Exit status: 0 success (final status 1xx or 2xx), 1 failure (the module's message on\n"
    "standard error), 2 usage error.\n"
    "\n"
    "Example:\n"
    "  quirn rest -H 'Accept: application/json' -u alice:secret POST https://127.0.0.1:8443/api/items \\\n"
    "      -d '{\"name\":\"pen\"}' -o item.json\n";

namespace {

// One row of the method table: the upper-case name as typed and the code stored in
// SRestOptions::nMethod.
struct SMethodRow {
  const char* pszName;
  std::uint32_t nCode;
};
// Searched by exact name after the method is upper-cased; the names are unique, so at most one row
// matches.
constexpr SMethodRow kMethods[] = {{"GET", 2},     {"POST", 4},      {"PUT", 8},
                                   {"HEAD", 16},   {"DELETE", 32},   {"TRACE", 64},
                                   {"PATCH", 256}, {"CONNECT", 512}, {"OPTIONS", 1024}};

// Splits at the first cSep, so "a=b=c" gives "a" and "b=c". A missing separator or an empty name
// fails and leaves a and b untouched; an empty value such as "a=" is accepted.
bool bSplitPair(const std::string& s, char cSep, std::string& a, std::string& b) {
  std::size_t n = s.find(cSep);
  if (n == std::string::npos || n == 0) return false;
  a = s.substr(0, n);
  b = s.substr(n + 1);
  return true;
}

// Example: "doc=@scan.pdf;type=application/pdf" gives name doc, bFile true, value scan.pdf and
// type application/pdf. Because of rfind, the last ";type=" wins. A plain "note=" is a text field
// with an empty value, but a file part with no file name left ("x=@" or "x=@;type=t") is rejected.
bool bParseForm(const std::string& s, SFormField& f) {
  std::string sValue;
  if (!bSplitPair(s, '=', f.sName, sValue)) return false;
  if (!sValue.empty() && sValue[0] == '@') {
    f.bFile = true;
    sValue.erase(0, 1);
    std::size_t nType = sValue.rfind(";type=");
    if (nType != std::string::npos) {
      f.sType = sValue.substr(nType + 6);
      sValue.erase(nType);
    }
    if (sValue.empty()) return false;
  }
  f.sValue = sValue;
  return true;
}

}  // namespace

// An explicit --auth decides first. A token with no --auth gives 4, so --token alone implies
// bearer, while --token with --auth basic still gives 1. No --auth and no token gives 0.
std::uint32_t nAuthScheme(const SRestOptions& o) {
  if (o.sAuth == "basic") return 1;
  if (o.sAuth == "digest") return 2;
  if (o.sAuth == "oauth1" || o.sAuth == "oauth2") return 5;
  if (o.sAuth == "bearer" || (!o.sToken.empty() && o.sAuth.empty())) return 4;
  return 0;
}

bool bParseRestOptions(const std::vector<std::string>& aArgs, SRestOptions& o, std::string& sError) {
  std::vector<std::string> aPositional;
  for (std::size_t i = 0; i < aArgs.size(); ++i) {
    const std::string& s = aArgs[i];
    // Takes the next argument as the option's value and moves i past it. At the end of the list it
    // fails, and the comma expression leaves the reason in sError.
    auto bValue = [&](std::string& sOut) {
      if (i + 1 >= aArgs.size()) return sError = s + " needs a value", false;
      sOut = aArgs[++i];
      return true;
    };
    std::string v, a, b;
    if (s == "--help" || s == "-h") {
      o.bHelp = true;
    } else if (int n = NQuirn::nParseTransportOption(aArgs, i, o, sError); n != 0) {
      // n is 1 when the transport parser took the option and moved i, -1 on its usage error, and 0
      // when the option is not its own. Because it runs before this command's options and the
      // OAuth parser runs last, a spelling claimed earlier never reaches a later branch.
      if (n < 0) return false;
    } else if (s == "-d" || s == "--data") {
      if (!bValue(o.sData)) return false;
      o.bHasData = true;
    } else if (s == "--data-file") {
      if (!bValue(o.sDataFile)) return false;
    } else if (s == "-F" || s == "--form") {
      SFormField f;
      if (!bValue(v)) return false;
      if (!bParseForm(v, f)) return sError = "a form field is name=value or name=@FILE[;type=T]: " + v, false;
      o.aForm.push_back(f);
    } else if (s == "--param") {
      if (!bValue(v)) return false;
      if (!bSplitPair(v, '=', a, b)) return sError = "a parameter is name=value: " + v, false;
      o.aParams.emplace_back(a, b);
    } else if (s == "--content-type") {
      if (!bValue(o.sContentType)) return false;
    } else if (s == "--auth") {
      if (!bValue(o.sAuth)) return false;
      if (o.sAuth != "basic" && o.sAuth != "digest" && o.sAuth != "bearer" && o.sAuth != "oauth1" &&
          o.sAuth != "oauth2")
        return sError = "--auth is basic, digest, bearer, oauth1 or oauth2", false;
    } else if (s == "--token") {
      if (!bValue(o.sToken)) return false;
    } else if (s == "--header-formula") {
      if (!bValue(v)) return false;
      if (!bSplitPair(v, '=', a, b)) return sError = "a header formula is Name=FORMULA: " + v, false;
      o.aFormulas.emplace_back(a, b);
    } else if (s == "--cookie-probe") {
      o.bCookieProbe = true;
    } else if (s == "--cert") {
      if (!bValue(o.sCertFile)) return false;
    } else if (s == "--cert-password") {
      if (!bValue(o.sCertPasswordFile)) return false;
    } else if (s == "-i" || s == "--include") {
      o.bInclude = true;
    } else if (s == "-o" || s == "--output") {
      if (!bValue(o.sOutput)) return false;
    } else if (int n = NQuirnOAuth::nParseOAuthOption(aArgs, i, o.oauth, sError); n != 0) {
      if (n < 0) return false;
    } else if (s.size() > 1 && s[0] == '-') {
      return sError = "unknown option " + s, false;
    } else {
      // Any word not starting with '-' is positional, and so is a lone "-", because of the size
      // check.
      aPositional.push_back(s);
    }
  }
  // --help returns success without checking the positional words, though an error met during the
  // walk has already failed.
  if (o.bHelp) return true;
  if (aPositional.size() != 2) return sError = "METHOD and URL are needed", false;
  o.sMethod = aPositional[0];
  // Upper-cased so that "patch" becomes "PATCH" and matches the table row with code 256.
  std::transform(o.sMethod.begin(), o.sMethod.end(), o.sMethod.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  for (const SMethodRow& r : kMethods)
    if (o.sMethod == r.pszName) o.nMethod = r.nCode;
  if (!o.nMethod) return sError = "unknown method " + aPositional[0], false;
  o.sUrl = aPositional[1];
  if (!NQuirn::bParseHttpUrl(o.sUrl, o.bHttps, o.sServer, sError)) return false;
  // Counts the body sources: -d together with -F gives 2 and is refused. --param is not counted
  // here.
  int nBodies = (o.bHasData ? 1 : 0) + (o.sDataFile.empty() ? 0 : 1) + (o.aForm.empty() ? 0 : 1);
  if (nBodies > 1) return sError = "-d, --data-file and -F exclude each other", false;
  if (o.sAuth == "bearer" && o.sToken.empty()) return sError = "--auth bearer needs --token", false;
  if ((o.sAuth == "basic" || o.sAuth == "digest") && !o.bHasUser)
    return sError = "--auth " + o.sAuth + " needs -u", false;
  // For oauth1 the --token value is copied into the OAuth options before they are completed.
  if (o.sAuth == "oauth1") o.oauth.sToken = o.sToken;
  return NQuirnOAuth::bCompleteOAuthOptions(o.sAuth, o.oauth, sError);
}

}  // namespace NQuirnRest
