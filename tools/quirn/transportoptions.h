// The transport options quirn rest and quirn soap share in form: extra
// headers, credentials, the trusted CA, the time limit and the socket trace,
// and the http(s) URL whose server both connect to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NQuirn {

struct STransportOptions {
  std::vector<std::string> aHeaders;  // "Name: value"
  bool bHasUser = false;
  std::string sUser, sPassword;
  std::string sCaFile;
  std::uint32_t nTimeoutSeconds = 0;
  std::string sTraceFile;
};

// Takes the option at aArgs[i] (and its value, advancing i) when it is one of
// -H/--header, -u/--user, --cafile, --timeout or --trace: 1 taken, 0 not
// such an option, -1 a usage error with the reason in sError.
int nParseTransportOption(const std::vector<std::string>& aArgs, std::size_t& i, STransportOptions& t,
                          std::string& sError);

// Hands the time limit, the trusted CA (which must be readable) and the trace
// to the host's settings, where the web service client reads them; false with
// the reason in sError.
bool bApplyTransportSettings(const STransportOptions& t, std::string& sError);

// http(s)://[user:password@]host[:port][/path]: whether it is https and the
// server (host[:port], "[v6]:port" kept) for bSetServer; false with the reason
// in sError when it is not such a URL.
bool bParseHttpUrl(const std::string& sUrl, bool& bHttps, std::string& sServer, std::string& sError);

}  // namespace NQuirn
