/*
 * Helpers shared by the shop commands: they parse the connection options, read the API key, trim
 * text, convert text between UTF-8 and the host's code page, and turn a module result into
 * printable text.
 */
#include "quirn/shopcommon.h"

#include "foundation/codepage.h"
#include "quirn/inputfile.h"
#include "quirn/quirnhost.h"

namespace NQuirnShop {

int nParseShopConnectionOption(const std::vector<std::string>& aArgs, std::size_t& i,
                               NQuirn::SConnectionOptions& c, std::string& sError) {
  // --ca-file is the shops' own spelling; --cafile that of quirn rest and soap.
  if (aArgs[i] != "--ca-file") return NQuirn::nParseConnectionOption(aArgs, i, c, sError);
  // Only --ca-file gets this far; every other spelling, --cafile included, was handed to the
  // shared parser.
  if (i + 1 >= aArgs.size()) return sError = "--ca-file needs a value", -1;
  c.sCaFile = aArgs[++i];
  return 1;
}

bool bReadShopKey(const std::string& sKeyFile, const char* pszSetting, std::string& sKey,
                  std::string& sError) {
  // An empty key file name means the setting is used. A missing setting yields an empty key and
  // success, which the caller must refuse.
  if (sKeyFile.empty()) {
    sKey = sTrim(NQuirn::Host().Settings().sGet(pszSetting));
    return true;
  }
  if (!NQuirn::bReadWholeFile(sKeyFile, sKey)) return sError = "cannot read the key file " + sKeyFile, false;
  sKey = sTrim(sKey);
  return true;
}

std::string sTrim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  std::size_t e = s.find_last_not_of(" \t\r\n");
  // Text made only of blanks gives npos and an empty result, so " \t\n" trims to "" and " ab \n"
  // to "ab".
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Text that is not valid UTF-8 passes through unchanged instead of being converted.
std::string ToHost(const std::string& s) { return NText::IsValidUtf8(s) ? NText::Utf8ToAnsi(s) : s; }

std::string FromHost(const std::string& s) { return NText::AnsiToUtf8(s); }

std::string ResultText(const CHostVariant& v, bool bPrintBool) {
  std::string s;
  if (v.bIsList()) {
    for (const CHostVariant& item : v.aList()) s += FromHost(item.sText()) + "\n";
  } else if (v.nTag() == HV_BOOL) {
    if (bPrintBool) s = v.bGetBool() ? "true\n" : "false\n";
  } else {
    s = FromHost(v.sText());
    if (!s.empty() && s.back() != '\n') s += '\n';
  }
  return s;
}

}  // namespace NQuirnShop
