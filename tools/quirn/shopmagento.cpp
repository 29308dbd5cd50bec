// quirn shop magento: reads and changes a Magento shop's orders, customers
// and addresses through the module's Magento connector (factory kind 70,
// parameter 1). Records go to standard output as XML (UTF-8), errors to
// standard error with the module's message.
#include "quirn/shopmagento.h"

#include <cstdio>

#include "hostbridge/settingnames.h"
#include "quirn/commands.h"
#include "quirn/outputfile.h"
#include "quirn/quirnhost.h"
#include "quirn/shopcommon.h"
#include "webservice/ecommerce.h"
#include "webservice/module.h"

namespace NQuirn {
namespace {

using NQuirnShop::FromHost;
using NQuirnShop::PShop;
using NQuirnShop::ToHost;

// Printed in full after every usage error by Usage, and on --help.
const char* kHelp =
    "usage: quirn shop magento --url URL --user USER [--key-file FILE] [--ca-file FILE] [--timeout SECONDS]\n"
    "                          [--trace FILE] [-o FILE] COMMAND ...\n"
    "\n"
    "URL is the shop's address (the SOAP API v2 is below URL/api/v2_soap/) or the SOAP address itself.\n"
    "The API key is read from --key-file FILE, else from the MAGENTO_KEY setting (settings file or\n"
    "environment); it is never taken from the command line. --user defaults to the MAGENTO_USER setting.\n"
    "--ca-file FILE trusts a private certificate authority besides the system's (MAGENTO_CAFILE).\n"
    "--timeout SECONDS bounds each wait for the shop (MAGENTO_TIMEOUT, default 30).\n"
    "--trace FILE logs every request and answer, API key and session masked (MAGENTO_LOG).\n"
    "\n"
    "Commands:\n"
    "  order ID                    one order (its increment id), product options as elements\n"
    "  orders [--filter FIELD=OP:VALUE]... [--full]\n"
    "                              increment ids of the matching orders (records with --full);\n"
    "                              OP is one of eq neq like nlike in nin gt lt gteq lteq from to null "
    "notnull\n"
    "  customer ID                 one customer\n"
    "  addresses CUSTOMER_ID [--full]\n"
    "                              the address ids of a customer (records with --full)\n"
    "  address ID                  one customer address\n"
    "  order-comment ID --status STATUS --comment TEXT [--notify]\n"
    "                              a comment on an order, which takes the status; --notify tells the "
    "customer\n"
    "  order-state ID cancel|hold|unhold\n"
    "\n"
    "Example:\n"
    "  MAGENTO_KEY=... quirn shop magento --url https://shop.example --user erp orders \\\n"
    "      --filter status=eq:pending --filter created_at=from:2024-01-01\n";

// Filled by bParse; aArgs holds the command and its arguments in order. bComment tells an absent
// --comment from an empty one, so order-comment accepts --comment ''.
struct SOptions {
  std::string sUrl, sUser, sKeyFile, sOutput, sStatus, sComment;
  SConnectionOptions connection;
  bool bComment = false, bNotify = false, bFull = false, bHelp = false;
  std::vector<std::string> aFilters, aArgs;
};

// Writes the reason to standard error, followed by the whole help text, and returns the usage exit
// status.
int Usage(const std::string& sWhy) {
  std::fprintf(stderr, "quirn shop magento: %s\n%s", sWhy.c_str(), kHelp);
  return kExitUsage;
}

int Fail(const std::string& sWhy) {
  std::fprintf(stderr, "quirn shop magento: %s\n", sWhy.c_str());
  return kExitFailure;
}

// Options and positional words may be mixed in any order. Positional words go to aArgs unchecked,
// and RunCommand checks them against the command.
bool bParse(const std::vector<std::string>& aArgs, SOptions& o, std::string& sError) {
  for (std::size_t i = 0; i < aArgs.size(); ++i) {
    const std::string& s = aArgs[i];
    auto value = [&](std::string& sOut) {
      if (i + 1 >= aArgs.size()) return sError = s + " needs a value", false;
      sOut = aArgs[++i];
      return true;
    };
    if (s == "--help" || s == "-h") {
      o.bHelp = true;
    } else if (s == "--notify") {
      o.bNotify = true;
    } else if (s == "--full") {
      o.bFull = true;
    } else if (s == "--key") {
      // --key is refused with its own message instead of being reported as an unknown option, so
      // the key never comes from the command line.
      return sError = "the key is read from --key-file or the MAGENTO_KEY setting", false;
    } else if (int n = NQuirnShop::nParseShopConnectionOption(aArgs, i, o.connection, sError); n != 0) {
      // The connection parser runs before --url and the others, so --ca-file, --cafile, --timeout
      // and --trace land in the connection options. A result of -1 stops parsing with the reason
      // already in sError.
      if (n < 0) return false;
    } else if (s == "--url" || s == "--user" || s == "--key-file" || s == "-o" || s == "--status") {
      // One value-taking branch serves five options: the pointer picks the field, and --status is
      // the remaining case.
      std::string* p = s == "--url"        ? &o.sUrl
                       : s == "--user"     ? &o.sUser
                       : s == "--key-file" ? &o.sKeyFile
                       : s == "-o"         ? &o.sOutput
                                           : &o.sStatus;
      if (!value(*p)) return false;
    } else if (s == "--comment") {
      if (!value(o.sComment)) return false;
      o.bComment = true;
    } else if (s == "--filter") {
      std::string sFilter;
      if (!value(sFilter)) return false;
      o.aFilters.push_back(sFilter);
    } else if (s.size() > 1 && s[0] == '-') {
      return sError = "unknown option " + s, false;
    } else {
      o.aArgs.push_back(s);
    }
  }
  return true;
}

// Booleans are printed (bPrintBool true), so a boolean result shows as "true" or "false".
int Output(const SOptions& o, const CHostVariant& v) {
  std::string sError;
  return bWriteOutputFile(o.sOutput, NQuirnShop::ResultText(v, true), sError) ? kExitOk : Fail(sError);
}

// The module's last error is in the host's code page and is converted to UTF-8 before printing.
int Failed(IClientWebSrvECommerce* pShop) { return Fail(FromHost(pShop->pGetLastError().sMessage)); }

// FIELD=OP:VALUE, or FIELD=VALUE for an equality.
bool bCriterion(const std::string& sFilter, SECommerceCriterion& c) {
  // No '=' or an empty field name fails, and RunCommand reports that as a usage error.
  std::size_t nEq = sFilter.find('=');
  if (nEq == std::string::npos || nEq == 0) return false;
  c.sColumn = sFilter.substr(0, nEq);
  std::string sRest = sFilter.substr(nEq + 1);
  std::size_t nColon = sRest.find(':');
  static const char* const kOps[] = {"eq", "neq",  "like", "nlike", "in", "nin",  "gt",
                                     "lt", "gteq", "lteq", "from",  "to", "null", "notnull"};
  // Example: "status=eq:pending" gives column status, operator eq and value pending, while
  // "status=pending" keeps the default eq. When the text before the first colon is not in kOps, as
  // in "time=10:30", nothing is stripped and the value is "10:30" with eq. compare(0, nColon, psz)
  // matches only the whole word, so "e:x" does not match eq.
  c.sOperator = "eq";
  if (nColon != std::string::npos) {
    for (const char* psz : kOps) {
      if (sRest.compare(0, nColon, psz) == 0) {
        c.sOperator = psz;
        sRest.erase(0, nColon + 1);
        break;
      }
    }
  }
  // Only the value is converted to the host's code page; the column name is passed as typed.
  c.sValue = ToHost(sRest);
  return true;
}

int RunCommand(IClientWebSrvECommerce* pShop, const SOptions& o) {
  const std::string& sCommand = o.aArgs[0];
  std::vector<std::string> a(o.aArgs.begin() + 1, o.aArgs.end());
  TECommerceParams params;
  CHostVariant vResult;
  // --full sets the ids-only parameter to false; without --full the parameter is not set at all.
  if (o.bFull) params[kECParamIdsOnly].SetBool(false);
  struct SRead {
    const char* pszCommand;
    std::uint32_t nType;
  };
  // order, customer and address share one shape: exactly one identifier, sent as the item id to
  // bLitXXX with the row's type.
  for (const SRead& r :
       {SRead{"order", kECTypeOrders}, SRead{"customer", kECTypeCustomers}, SRead{"address", 4}}) {
    if (sCommand != r.pszCommand) continue;
    if (a.size() != 1) return Usage(sCommand + " takes one identifier");
    params[kECParamItemId] = CHostVariant(ToHost(a[0]));
    return pShop->bLitXXX(&vResult, r.nType, params) ? Output(o, vResult) : Failed(pShop);
  }
  if (sCommand == "orders") {
    if (!a.empty()) return Usage("orders takes no argument (filters go with --filter)");
    TECommerceCriteria criteria;
    // Every filter is checked before the search is sent, and one bad filter ends the command with
    // a usage error.
    for (const std::string& sFilter : o.aFilters) {
      SECommerceCriterion c;
      if (!bCriterion(sFilter, c)) return Usage("--filter takes FIELD=OP:VALUE");
      criteria.push_back(std::move(c));
    }
    return pShop->bRechercheXXX(&vResult, kECTypeOrders, criteria, params) ? Output(o, vResult)
                                                                           : Failed(pShop);
  }
  if (sCommand == "addresses") {
    if (a.size() != 1) return Usage("addresses takes one customer identifier");
    params[kECParamItemId] = CHostVariant(ToHost(a[0]));
    // The customer id goes as the item id, with type 4, kECTypeCustomers and no criteria.
    return pShop->bFilterByIDXXX(&vResult, 4, kECTypeCustomers, {}, params) ? Output(o, vResult)
                                                                            : Failed(pShop);
  }
  if (sCommand == "order-comment") {
    if (a.size() != 1) return Usage("order-comment takes one order identifier");
    // Both options are required, but --comment may be empty as long as it was given.
    if (o.sStatus.empty() || !o.bComment) return Usage("order-comment needs --status and --comment");
    params[kECParamBody] = CHostVariant(ToHost(o.sComment));
    if (o.bNotify) params[kECParamNotify].SetBool(true);
    // The converted strings are kept in locals so that their c_str() pointers stay valid during
    // the call.
    std::string sId = ToHost(a[0]), sStatus = ToHost(o.sStatus);
    return pShop->bChangeEtatCmd(&vResult, sId.c_str(), sStatus.c_str(), params) ? Output(o, vResult)
                                                                                 : Failed(pShop);
  }
  if (sCommand == "order-state") {
    // Takes exactly an id and one of the three words. The word is passed as the status argument of
    // bChangeEtatCmd, the same call that order-comment uses.
    if (a.size() != 2 || (a[1] != "cancel" && a[1] != "hold" && a[1] != "unhold"))
      return Usage("order-state takes an order identifier and cancel, hold or unhold");
    std::string sId = ToHost(a[0]);
    return pShop->bChangeEtatCmd(&vResult, sId.c_str(), a[1].c_str(), params) ? Output(o, vResult)
                                                                              : Failed(pShop);
  }
  return Usage("unknown command " + sCommand);
}

}  // namespace

void PrintShopMagentoHelp() { std::fputs(kHelp, stdout); }

int RunShopMagento(InterfModule* pModule, const std::vector<std::string>& aArgs) {
  SOptions o;
  std::string sError;
  // The checks run in order: parse errors, --help, a command, --url, the user, the key, then the
  // connection settings. Each failing step stops before the connector is made.
  if (!bParse(aArgs, o, sError)) return Usage(sError);
  if (o.bHelp) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (o.aArgs.empty()) return Usage("no command");
  if (o.sUrl.empty()) return Usage("--url is required");
  // A --user given on the command line wins over the MAGENTO_USER setting.
  if (o.sUser.empty()) o.sUser = Host().Settings().sGet("MAGENTO_USER");
  if (o.sUser.empty()) return Usage("no API user: give --user USER or set MAGENTO_USER");
  std::string sKey;
  if (!NQuirnShop::bReadShopKey(o.sKeyFile, "MAGENTO_KEY", sKey, sError)) return Fail(sError);
  if (sKey.empty()) return Usage("no API key: give --key-file FILE or set MAGENTO_KEY");
  // The connection options are written into the host's settings under the Magento names before the
  // connector is created.
  if (!bApplyConnectionSettings(
          o.connection, {NSettings::kMagentoTimeout, NSettings::kMagentoCaFile, NSettings::kMagentoLog},
          sError))
    return Fail(sError);

  // Passed as the last argument of pCreateObject; a null result means the module made no
  // connector.
  constexpr std::uint64_t kMagento = 1;
  PShop pShop(
      static_cast<IClientWebSrvECommerce*>(pModule->pCreateObject(kKindECommerce, pHostObject(), kMagento)));
  if (!pShop) return Fail("the module made no Magento connector");
  // The URL, user and key are set before any command runs, and the user and key go through ToHost
  // first.
  pShop->SetURL(o.sUrl.c_str());
  pShop->SetSetting(kECSettingUser, ToHost(o.sUser).c_str());
  pShop->SetSetting(kECSettingApiKey, ToHost(sKey).c_str());
  return RunCommand(pShop.get(), o);
}

}  // namespace NQuirn
