// quirn soap's command line: the call (URL, operation, parameters, envelope
// version, namespace, action or a hand-written body), the transport options
// it shares in form with quirn rest, and how the answer is shown.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quirn/transportoptions.h"

namespace NQuirnSoap {

// The shared transport options (headers, -u, --cafile, --timeout, --trace)
// come from STransportOptions.
struct SSoapOptions : NQuirn::STransportOptions {
  std::string sUrl;
  bool bHttps = false;
  std::string sServer;  // host[:port] as bSetServer takes it
  std::string sOperation;
  std::vector<std::pair<std::string, std::string>> aParams;  // name, value (UTF-8)
  std::string sNamespace;
  std::string sVersion;  // "", "1.1" or "1.2"
  bool bHasAction = false;
  std::string sAction;
  std::string sBodyFile;
  std::string sAuth;  // "", basic, digest
  bool bEnvelope = false;
  bool bHelp = false;
};

// False with the reason in sError for a usage error.
bool bParseSoapOptions(const std::vector<std::string>& aArgs, SSoapOptions& o, std::string& sError);
extern const char* const kSoapHelp;

}  // namespace NQuirnSoap
