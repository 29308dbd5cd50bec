// quirn translate --to L [--from L] [--html] [TEXT...]: one translation a
// line, in the order of the texts (read from standard input, one a line,
// when none is given). Exit 0 success, 1 failure, 2 usage.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "quirn/commands.h"
#include "quirn/googleclient.h"
#include "quirn/released.h"

namespace {

const char* kUsage =
    "translate --to L [--from L] [--html] [TEXT...]\n"
    "                         translate texts with Google Translate (lines of stdin without TEXT)";

// Prints the reason and the usage line to standard error and returns exit status 2.
int Usage(const std::string& sWhy) {
  std::fprintf(stderr, "quirn translate: %s\nusage: quirn %s\n", sWhy.c_str(), kUsage);
  return kExitUsage;
}

// Reads options and texts, falls back to standard input when no text is given, translates the
// whole list in one call and prints one result a line.
int RunTranslate(SQuirnContext& ctx) {
  std::string sFrom, sTo;
  bool bHtml = false;
  std::vector<std::string> aTexts;
  const auto& a = ctx.aArgs;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // --help answers at once; arguments after it are never checked.
    if (a[i] == "--help" || a[i] == "-h") {
      std::printf("usage: quirn %s\n", kUsage);
      return kExitOk;
    } else if ((a[i] == "--to" || a[i] == "--from") && i + 1 < a.size()) {
      (a[i] == "--to" ? sTo : sFrom) = a[i + 1];
      ++i;
    } else if (a[i] == "--html") {
      bHtml = true;
    } else if (a[i] == "--") {
      aTexts.insert(aTexts.end(), a.begin() + static_cast<std::ptrdiff_t>(i) + 1, a.end());
      break;
    } else if (a[i].size() > 1 && a[i][0] == '-') {
      return Usage("unknown option " + a[i]);
    } else {
      aTexts.push_back(a[i]);
    }
  }
  // Checked after the loop, so --to may come anywhere among the arguments.
  if (sTo.empty()) return Usage("--to is required");
  if (aTexts.empty()) {
    // Each line of standard input is one text; empty lines stay in as empty texts, keeping the
    // line-for-line order.
    for (std::string sLine; std::getline(std::cin, sLine);) aTexts.push_back(sLine);
  }
  // Texts are converted to the module's form before the call, and results back at output.
  for (std::string& s : aTexts) s = NQuirnGoogle::sToModule(s);

  std::string sWhy;
  NQuirnGoogle::PGoogleApi pApi = NQuirnGoogle::GoogleApi(*ctx.pModule, sWhy);
  if (!pApi) {
    std::fprintf(stderr, "quirn translate: %s\n", sWhy.c_str());
    return kExitFailure;
  }
  NQuirn::PReleased<IGoogleTranslate> pTranslate(pApi->pGetTranslate());
  std::vector<std::string> aResults;
  CHostVariant vError;
  // --html is passed as 1, plain text as 0; a failure leaves its description in vError.
  if (!pTranslate->bTranslateList(aTexts, &aResults, sFrom.c_str(), sTo.c_str(), bHtml ? 1 : 0, &vError)) {
    std::fprintf(stderr, "quirn translate: %s\n", NQuirnGoogle::sErrorText(vError).c_str());
    return kExitFailure;
  }
  // Results print in the order the module returned them, one a line.
  for (const std::string& s : aResults) std::printf("%s\n", NQuirnGoogle::sFromModule(s).c_str());
  return kExitOk;
}

// Registers the command at start-up; it needs the module.
const CQuirnCommand g_translate("translate", kUsage, &RunTranslate, true);

}  // namespace
