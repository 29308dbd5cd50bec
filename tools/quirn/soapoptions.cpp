/*
 * Turns quirn soap's argument list into an SSoapOptions and holds its help text. bParseSoapOptions
 * reads the options in one pass, passing those it does not know to the shared transport parser,
 * and collects the rest as positional words. It then takes the URL, the operation and the
 * name=value parameters in that order. Finally it checks how these combine with --body-file and
 * --auth.
 */
#include "quirn/soapoptions.h"

namespace NQuirnSoap {

const char* const kSoapHelp =
    "usage: quirn soap [options] URL OPERATION [name=value ...]\n"
    "Calls one operation of a SOAP service through the module's web service client (kind 35)\n"
    "and prints the answer's body element, or the fault's code and reason on standard error.\n"
    "\n"
    "  URL                          http://host[:port]/path or https://...; [::1] for IPv6\n"
    "  OPERATION                    the operation (prefix:name keeps its own prefix); with\n"
    "                               --body-file, the operation whose parameters are filled in\n"
    "  name=value                   a parameter of the operation (repeatable; sent in name order,\n"
    "                               the last value of a name given twice)\n"
    "      --namespace NS           the service namespace (default: http:// and the server's name)\n"
    "      --soap-version 1.1|1.2   the envelope built (default 1.1): SOAP 1.1 goes as text/xml\n"
    "                               with a SOAPAction header, SOAP 1.2 as application/soap+xml\n"
    "      --action ACTION          the action (default: the namespace, '/' and the operation)\n"
    "      --body-file FILE         a whole envelope written by hand, sent as it is (its own\n"
    "                               version decides); parameters fill its operation\n"
    "      --envelope               print the whole answer envelope\n"
    "  -H, --header 'Name: value'   an extra request header (repeatable)\n"
    "  -u, --user USER:PASSWORD     credentials, answered to the server's challenge\n"
    "      --auth basic|digest      send that scheme (basic: at once)\n"
    "      --cafile FILE            a CA trusted besides the system's (setting WEBSERVICE_CAFILE)\n"
    "      --timeout SECONDS        bound on connecting and on every wait for data\n"
    "      --trace FILE             the socket trace (credentials masked), named from FILE with a\n"
    "                               number added\n"
    "\n"
    "Exit status: 0 success, 1 failure (a fault, an answer that is no envelope, the module's\n"
    "message on standard error), 2 usage error.\n"
    "\n"
    "Example:\n"
    "  quirn soap --soap-version 1.2 --namespace urn:quirn:calc http://127.0.0.1:8080/calc add a=2 b=3\n";

bool bParseSoapOptions(const std::vector<std::string>& aArgs, SSoapOptions& o, std::string& sError) {
  std::vector<std::string> aPositional;
  for (std::size_t i = 0; i < aArgs.size(); ++i) {
    const std::string& s = aArgs[i];
    auto bValue = [&](std::string& sOut) {
      if (i + 1 >= aArgs.size()) return sError = s + " needs a value", false;
      sOut = aArgs[++i];
      return true;
    };
    if (s == "--help" || s == "-h") {
      o.bHelp = true;
    } else if (s == "--namespace") {
      if (!bValue(o.sNamespace)) return false;
    } else if (s == "--soap-version") {
      if (!bValue(o.sVersion)) return false;
      // Only "1.1" and "1.2" are accepted; an empty sVersion after parsing means the option was
      // not given.
      if (o.sVersion != "1.1" && o.sVersion != "1.2") return sError = "--soap-version is 1.1 or 1.2", false;
    } else if (s == "--action") {
      if (!bValue(o.sAction)) return false;
      // bHasAction records that --action was given, even with an empty value.
      o.bHasAction = true;
    } else if (s == "--body-file") {
      if (!bValue(o.sBodyFile)) return false;
    } else if (s == "--envelope") {
      o.bEnvelope = true;
    } else if (int n = NQuirn::nParseTransportOption(aArgs, i, o, sError); n != 0) {
      // Tried after the SOAP-only options: 1 means the option was taken, -1 a usage error with
      // sError set, and 0 not a transport option.
      if (n < 0) return false;
    } else if (s == "--auth") {
      if (!bValue(o.sAuth)) return false;
      if (o.sAuth != "basic" && o.sAuth != "digest") return sError = "--auth is basic or digest", false;
    } else if (s.size() > 1 && s[0] == '-') {
      return sError = "unknown option " + s, false;
    } else {
      aPositional.push_back(s);
    }
  }
  if (o.bHelp) return true;
  // Only the URL is required here; whether an operation is needed depends on --body-file below.
  if (aPositional.empty()) return sError = "URL and OPERATION are needed", false;
  o.sUrl = aPositional[0];
  if (!NQuirn::bParseHttpUrl(o.sUrl, o.bHttps, o.sServer, sError)) return false;
  // With a body file, "URL a=2" leaves the operation empty and a=2 becomes a parameter, which the
  // later check refuses, while "URL add a=2" names add. Without a body file the second word is
  // always taken as the operation, even if it holds '='.
  std::size_t nNext = 1;
  // With a body file the operation may be left out; a first name=value is then a parameter.
  if (nNext < aPositional.size() &&
      (o.sBodyFile.empty() || aPositional[nNext].find('=') == std::string::npos))
    o.sOperation = aPositional[nNext++];
  if (o.sOperation.empty() && o.sBodyFile.empty()) return sError = "OPERATION is needed", false;
  for (; nNext < aPositional.size(); ++nNext) {
    const std::string& p = aPositional[nNext];
    std::size_t n = p.find('=');
    // A name may not be empty. The value may be empty and may hold further '=' signs, so "q=a=b"
    // gives q and "a=b".
    if (n == std::string::npos || n == 0) return sError = "a parameter is name=value: " + p, false;
    // Every occurrence is appended in order, duplicates included.
    o.aParams.emplace_back(p.substr(0, n), p.substr(n + 1));
  }
  if (!o.aParams.empty() && !o.sBodyFile.empty() && o.sOperation.empty())
    return sError = "parameters fill an operation: name it after the URL", false;
  // --auth needs -u whichever scheme is chosen.
  if (!o.sAuth.empty() && !o.bHasUser) return sError = "--auth " + o.sAuth + " needs -u", false;
  return true;
}

}  // namespace NQuirnSoap
