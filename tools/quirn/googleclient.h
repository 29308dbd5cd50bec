// What quirn's maps and translate commands share: the Google API object for
// the configured key, texts between the terminal (UTF-8) and the module
// (Windows-1252), and the module's error text.
#pragma once
#include <string>

#include "quirn/released.h"
#include "webservice/google.h"
#include "webservice/module.h"

namespace NQuirnGoogle {

using PGoogleApi = NQuirn::PReleased<IGoogleApi>;

// The key of setting GOOGLE_API_KEY, else the module's built-in key
// (setting GOOGLE_BUILTIN_APIKEY). Null, with the reason in sWhy, when
// neither is set.
PGoogleApi GoogleApi(InterfModule& module, std::string& sWhy);

std::string sToModule(const std::string& sUtf8);
std::string sFromModule(const std::string& sAnsi);
// "message (code 0x...)" in UTF-8.
std::string sErrorText(const CHostVariant& vError);

}  // namespace NQuirnGoogle
