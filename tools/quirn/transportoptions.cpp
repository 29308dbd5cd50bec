#include "quirn/transportoptions.h"

#include <unistd.h>

#include <cstdlib>

#include "quirn/quirnhost.h"

namespace NQuirn {

int nParseTransportOption(const std::vector<std::string>& aArgs, std::size_t& i, STransportOptions& t,
                          std::string& sError) {
  const std::string& s = aArgs[i];
  bool bKnown = s == "-H" || s == "--header" || s == "-u" || s == "--user" || s == "--cafile" ||
                s == "--timeout" || s == "--trace";
  if (!bKnown) return 0;
  if (i + 1 >= aArgs.size()) return sError = s + " needs a value", -1;
  const std::string& v = aArgs[++i];
  if (s == "-H" || s == "--header") {
    if (v.find(':') == std::string::npos || v[0] == ':')
      return sError = "a header is 'Name: value': " + v, -1;
    t.aHeaders.push_back(v);
  } else if (s == "-u" || s == "--user") {
    std::size_t n = v.find(':');
    t.sUser = v.substr(0, n);
    t.sPassword = n == std::string::npos ? std::string() : v.substr(n + 1);
    if (t.sUser.empty()) return sError = "-u takes USER:PASSWORD", -1;
    t.bHasUser = true;
  } else if (s == "--cafile") {
    t.sCaFile = v;
  } else if (s == "--timeout") {
    char* pEnd = nullptr;
    unsigned long n = std::strtoul(v.c_str(), &pEnd, 10);
    if (v.empty() || *pEnd || n == 0 || n > 86400) return sError = "--timeout takes 1 to 86400 seconds", -1;
    t.nTimeoutSeconds = static_cast<std::uint32_t>(n);
  } else {
    t.sTraceFile = v;
  }
  return 1;
}

bool bParseHttpUrl(const std::string& sUrl, bool& bHttps, std::string& sServer, std::string& sError) {
  std::string sLower = sUrl.substr(0, 8);
  for (char& c : sLower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::size_t nSkip = sLower.rfind("https://", 0) == 0 ? 8 : sLower.rfind("http://", 0) == 0 ? 7 : 0;
  if (!nSkip) return sError = "the URL must begin with http:// or https://: " + sUrl, false;
  bHttps = nSkip == 8;
  std::string sAuthority = sUrl.substr(nSkip, sUrl.find_first_of("/?#", nSkip) - nSkip);
  std::size_t nAt = sAuthority.rfind('@');
  if (nAt != std::string::npos) sAuthority.erase(0, nAt + 1);
  if (sAuthority.empty()) return sError = "the URL names no host: " + sUrl, false;
  if (sAuthority.find_first_of(" \t\r\n") != std::string::npos)
    return sError = "the URL's host holds blanks: " + sUrl, false;
  sServer = sAuthority;
  return true;
}

bool bApplyTransportSettings(const STransportOptions& t, std::string& sError) {
  NHost::CHostSettings& settings = Host().Settings();
  if (t.nTimeoutSeconds) settings.Set("WEBSERVICE_TIMEOUT_SECONDS", std::to_string(t.nTimeoutSeconds));
  if (!t.sCaFile.empty()) {
    if (::access(t.sCaFile.c_str(), R_OK) != 0) return sError = "cannot read " + t.sCaFile, false;
    settings.Set("WEBSERVICE_CAFILE", t.sCaFile);
  }
  if (!t.sTraceFile.empty()) settings.Set("CLIENTWEBSERVICE_LOG", t.sTraceFile);
  return true;
}

}  // namespace NQuirn
