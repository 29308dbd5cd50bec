// quirn rest's command line, in the manner of curl: what to send, how to
// authenticate, where the answer goes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "quirn/restoauth.h"
#include "quirn/transportoptions.h"

namespace NQuirnRest {

struct SFormField {
  std::string sName;
  std::string sValue;  // the text, or the file name when bFile
  bool bFile = false;  // "name=@FILE"
  std::string sType;   // ";type=T" of a file
};

// The shared transport options (headers, -u, --cafile, --timeout, --trace)
// come from STransportOptions.
struct SRestOptions : NQuirn::STransportOptions {
  std::string sMethod;  // upper case
  std::uint32_t nMethod = 0;
  std::string sUrl;
  bool bHttps = false;
  std::string sServer;  // host[:port] as bSetServer takes it ("[v6]:port" kept)
  bool bHasData = false;
  std::string sData;
  std::string sDataFile;
  std::vector<SFormField> aForm;
  std::vector<std::pair<std::string, std::string>> aParams;
  std::string sContentType;
  std::string sAuth;  // "", basic, digest, bearer, oauth1, oauth2
  std::string sToken;
  std::vector<std::pair<std::string, std::string>> aFormulas;  // name, formula
  bool bCookieProbe = false;
  std::string sCertFile, sCertPasswordFile;
  bool bInclude = false;
  std::string sOutput;
  bool bHelp = false;
  NQuirnOAuth::SOAuthOptions oauth;
};

// False with the reason in sError for a usage error.
bool bParseRestOptions(const std::vector<std::string>& aArgs, SRestOptions& o, std::string& sError);
// The credentials scheme to set: 0 (the server's challenge decides), 1, 2, 4
// or 5 (OAuth).
std::uint32_t nAuthScheme(const SRestOptions& o);
extern const char* const kRestHelp;

}  // namespace NQuirnRest
