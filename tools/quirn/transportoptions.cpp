/*
 * Parses the options shared by quirn rest, soap and the shop commands, and writes the connection
 * options into the host's settings. Each parser looks at aArgs[i]. It returns 0 when the option is
 * not its own, 1 after taking it and its value (with i moved to the value), and -1 with the reason
 * in sError. bParseHttpUrl checks a URL and extracts its host part.
 */
#include "quirn/transportoptions.h"

#include <unistd.h>

#include <cstdlib>

#include "hostbridge/settingnames.h"
#include "quirn/quirnhost.h"

namespace NQuirn {

int nParseConnectionOption(const std::vector<std::string>& aArgs, std::size_t& i, SConnectionOptions& c,
                           std::string& sError) {
  const std::string& s = aArgs[i];
  if (s != "--cafile" && s != "--timeout" && s != "--trace") return 0;
  if (i + 1 >= aArgs.size()) return sError = s + " needs a value", -1;
  const std::string& v = aArgs[++i];
  if (s == "--cafile") {
    c.sCaFile = v;
  } else if (s == "--timeout") {
    char* pEnd = nullptr;
    unsigned long n = std::strtoul(v.c_str(), &pEnd, 10);
    // Accepts whole decimal numbers from 1 to 86400: "30" passes, while "30s", "0" and "" fail.
    if (v.empty() || *pEnd || n == 0 || n > 86400) return sError = "--timeout takes 1 to 86400 seconds", -1;
    c.nTimeoutSeconds = static_cast<std::uint32_t>(n);
  } else {
    c.sTraceFile = v;
  }
  return 1;
}

int nParseTransportOption(const std::vector<std::string>& aArgs, std::size_t& i, STransportOptions& t,
                          std::string& sError) {
  const std::string& s = aArgs[i];
  if (s != "-H" && s != "--header" && s != "-u" && s != "--user")
    return nParseConnectionOption(aArgs, i, t, sError);
  if (i + 1 >= aArgs.size()) return sError = s + " needs a value", -1;
  const std::string& v = aArgs[++i];
  if (s == "-H" || s == "--header") {
    if (v.find(':') == std::string::npos || v[0] == ':')
      return sError = "a header is 'Name: value': " + v, -1;
    t.aHeaders.push_back(v);
  } else {
    // Splits at the first colon, so the password may hold colons. "alice" alone gives an empty
    // password, and ":x" fails because its user is empty.
    std::size_t n = v.find(':');
    t.sUser = v.substr(0, n);
    t.sPassword = n == std::string::npos ? std::string() : v.substr(n + 1);
    if (t.sUser.empty()) return sError = "-u takes USER:PASSWORD", -1;
    t.bHasUser = true;
  }
  return 1;
}

bool bParseHttpUrl(const std::string& sUrl, bool& bHttps, std::string& sServer, std::string& sError) {
  std::string sLower = sUrl.substr(0, 8);
  for (char& c : sLower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The scheme is matched case-insensitively on the first eight characters only.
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

bool bApplyConnectionSettings(const SConnectionOptions& c, const SConnectionSettingNames& names,
                              std::string& sError) {
  NHost::CHostSettings& settings = Host().Settings();
  // A zero timeout, meaning the option was not given, leaves the setting as it is. The CA file
  // must be readable before it is stored, and if it is not, the timeout has already been written.
  if (c.nTimeoutSeconds) settings.Set(names.pszTimeoutSeconds, std::to_string(c.nTimeoutSeconds));
  if (!c.sCaFile.empty()) {
    if (::access(c.sCaFile.c_str(), R_OK) != 0) return sError = "cannot read " + c.sCaFile, false;
    settings.Set(names.pszCaFile, c.sCaFile);
  }
  if (!c.sTraceFile.empty()) settings.Set(names.pszTrace, c.sTraceFile);
  return true;
}

bool bApplyTransportSettings(const STransportOptions& t, std::string& sError) {
  return bApplyConnectionSettings(
      t,
      {NSettings::kWebServiceTimeoutSeconds, NSettings::kWebServiceCaFile, NSettings::kClientWebServiceLog},
      sError);
}

}  // namespace NQuirn
