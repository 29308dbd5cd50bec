// The transport options of quirn's commands that talk HTTP. Every such
// command takes the connection options (the time limit, the trusted CA and
// the trace); quirn rest and quirn soap add extra headers and credentials,
// and share the http(s) URL parsing whose server both connect to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NQuirn {

struct SConnectionOptions {
  std::string sCaFile;
  std::uint32_t nTimeoutSeconds = 0;
  std::string sTraceFile;
};

struct STransportOptions : SConnectionOptions {
  std::vector<std::string> aHeaders;  // "Name: value"
  bool bHasUser = false;
  std::string sUser, sPassword;
};

// The settings a client reads the connection options from.
struct SConnectionSettingNames {
  const char* pszTimeoutSeconds;
  const char* pszCaFile;
  const char* pszTrace;
};

// Takes the option at aArgs[i] (and its value, advancing i) when it is one of
// --cafile, --timeout or --trace: 1 taken, 0 not such an option, -1 a usage
// error with the reason in sError.
int nParseConnectionOption(const std::vector<std::string>& aArgs, std::size_t& i, SConnectionOptions& c,
                           std::string& sError);

// The connection options and -H/--header, -u/--user, with the same returns.
int nParseTransportOption(const std::vector<std::string>& aArgs, std::size_t& i, STransportOptions& t,
                          std::string& sError);

// Hands the time limit, the trusted CA (which must be readable) and the trace
// to the host's settings under the given names, where the client reads them
// when it is made; false with the reason in sError.
bool bApplyConnectionSettings(const SConnectionOptions& c, const SConnectionSettingNames& names,
                              std::string& sError);

// The same for the web service client of quirn rest and quirn soap.
bool bApplyTransportSettings(const STransportOptions& t, std::string& sError);

// http(s)://[user:password@]host[:port][/path]: whether it is https and the
// server (host[:port], "[v6]:port" kept) for bSetServer; false with the reason
// in sError when it is not such a URL.
bool bParseHttpUrl(const std::string& sUrl, bool& bHttps, std::string& sServer, std::string& sError);

}  // namespace NQuirn
