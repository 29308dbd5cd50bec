/*
 * Builds the Google API object from the host settings and converts text between UTF-8 and the
 * module's code page. GoogleApi picks the key parameter, hands it to the module's factory, and
 * wraps the result so that it is released, never deleted. sToModule and sFromModule bracket each
 * text that crosses to the module.
 */
#include "quirn/googleclient.h"

#include <cstdio>

#include "foundation/codepage.h"
#include "quirn/quirnhost.h"

namespace NQuirnGoogle {

PGoogleApi GoogleApi(InterfModule& module, std::string& sWhy) {
  NHost::CHostSettings& settings = NQuirn::Host().Settings();
  std::string sKey = settings.sGet("GOOGLE_API_KEY");
  std::string sParam;
  if (!sKey.empty()) {
    sParam = "APIKEY;" + sKey;
  } else if (!settings.sGet("GOOGLE_BUILTIN_APIKEY").empty()) {
    sParam = "APIKEY;IPKELD";  // the module substitutes its built-in key
  } else {
    sWhy = "no Google API key: set GOOGLE_API_KEY (or GOOGLE_BUILTIN_APIKEY) in a settings file of mode 0600";
    return nullptr;
  }
  // The parameter string's address travels as the 64-bit argument, so sParam must stay alive for
  // the call. The module also gets the run's single host object.
  PGoogleApi p(static_cast<IGoogleApi*>(module.pCreateObject(
      kKindGoogleApi, NQuirn::pHostObject(), reinterpret_cast<std::uint64_t>(sParam.c_str()))));
  if (!p) sWhy = "the module made no Google API object";
  return p;
}

std::string sToModule(const std::string& sUtf8) { return NText::Utf8ToAnsi(sUtf8); }
std::string sFromModule(const std::string& sAnsi) { return NText::AnsiToUtf8(sAnsi); }

std::string sErrorText(const CHostVariant& vError) {
  char szCode[32];
  std::snprintf(szCode, sizeof szCode, " (code 0x%X)", vError.dwErrorCode());
  return sFromModule(vError.sErrorMessage()) + szCode;
}

}  // namespace NQuirnGoogle
