// quirn shop prestashop: reads and writes a shop's resources through the
// module's e-commerce connector (factory kind 70). The shop's document goes
// to standard output (or -o FILE, written whole or not at all), errors to
// standard error; exit 0 success, 1 failure, 2 usage.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hostbridge/settingnames.h"
#include "quirn/commands.h"
#include "quirn/inputfile.h"
#include "quirn/outputfile.h"
#include "quirn/quirnhost.h"
#include "quirn/shopcommon.h"
#include "quirn/shopmagento.h"
#include "webservice/ecommerce.h"
#include "webservice/module.h"

namespace {

using NQuirnShop::FromHost;
using NQuirnShop::PShop;
using NQuirnShop::ToHost;

// Covers both shops, since the magento subcommand is handed to its own runner.
const char* kUsage =
    "shop prestashop --url URL [--key-file FILE] [--ca-file FILE] [--timeout SECONDS] [--json] COMMAND ...\n"
    "                         read, search, create, modify and delete a PrestaShop shop's resources\n"
    "shop magento --url URL --user USER [--key-file FILE] COMMAND ...\n"
    "                         read and change a Magento shop's orders, customers and addresses";

// Shown in full for --help and after every usage error. PrintShopHelp prints it from the
// subcommands line on.
const char* kHelp =
    "usage: quirn shop prestashop --url URL [--key-file FILE] [--ca-file FILE] [--timeout SECONDS]\n"
    "                             [--trace FILE] [--json] COMMAND ...\n"
    "subcommands: read search list blank create modify delete image-get image-put\n"
    "\n"
    "The web service key is read from --key-file FILE, else from the PRESTASHOP_KEY setting\n"
    "(settings file or environment); it is never taken from the command line.\n"
    "--ca-file FILE (or --cafile FILE) trusts a private certificate authority besides the system's\n"
    "(PRESTASHOP_CAFILE).\n"
    "--timeout SECONDS bounds each wait for the shop (PRESTASHOP_TIMEOUT, default 30).\n"
    "--trace FILE logs every request and answer, credentials masked (PRESTASHOP_LOG).\n"
    "--json asks the shop for JSON answers.\n"
    "-o FILE writes the answer to FILE, whole or not at all, instead of standard output.\n"
    "\n"
    "Commands (TYPE is a resource name such as customers, orders, products, or its number):\n"
    "  read TYPE [ID]             one resource (without ID: the identifiers of all)\n"
    "  search TYPE [--filter FIELD=VALUE]... [--display full|FIELD,FIELD...] [--sort FIELD_ASC|FIELD_DESC]\n"
    "                             [--limit N|OFFSET,N] [--query TEXT]...\n"
    "                             identifiers, or records with --display\n"
    "  list TYPE OWNER_TYPE ID [--sub-id ID]\n"
    "                             the resources of TYPE that belong to OWNER_TYPE ID (orders customers 1)\n"
    "  blank TYPE [--synopsis]    the empty document to fill for create\n"
    "  create TYPE FILE           FILE holds the XML document; prints the created resource\n"
    "  modify TYPE ID FILE        FILE holds the fields to change (a record as read will do);\n"
    "                             prints the changed resource\n"
    "  delete TYPE ID\n"
    "  image-get products|categories ID [IMAGE_ID] -o FILE\n"
    "  image-put products|categories ID FILE [--image-id IMAGE_ID]\n"
    "\n"
    "Example:\n"
    "  PRESTASHOP_KEY=... quirn shop prestashop --url https://shop.example search customers \\\n"
    "      --filter lastname=Dupont --display full\n";

// Any number of up to three digits is also taken as a type without being looked up here, so
// numbers missing from the table (4, 9, 23) can still be given.
struct STypeName {
  const char* pszName;
  std::uint32_t nType;
};
// Resource names the shop uses in its paths; "addresses" is type 3.
constexpr STypeName kTypes[] = {
    {"orders", 1},
    {"customers", 2},
    {"addresses", 3},
    {"categories", 5},
    {"combinations", 6},
    {"countries", 7},
    {"products", 8},
    {"order_invoices", 10},
    {"order_payments", 11},
    {"order_states", 12},
    {"stocks", 13},
    {"stock_movements", 14},
    {"stock_availables", 15},
    {"weight_ranges", 16},
    {"order_details", 17},
    {"product_options", 18},
    {"product_option_values", 19},
    {"product_features", 20},
    {"product_feature_values", 21},
    {"carts", 22},
    {"suppliers", 24},
    {"manufacturers", 25},
    {"carriers", 26},
    {"warehouses", 27},
    {"warehouse_product_locations", 28},
    {"taxes", 29},
    {"tax_rules", 30},
    {"tax_rule_groups", 31},
    {"groups", 32},
    {"specific_prices", 33},
    {"specific_price_rules", 34},
    {"zones", 35},
    {"cart_rules", 36},
    {"order_slip", 37},
    {"product_suppliers", 38},
};

// Filled by bParse. The string fields come from valued options, connection from the shared
// connection options, and aArgs holds the command and its positional arguments in their order.
struct SShopOptions {
  std::string sUrl, sKeyFile, sOutput, sDisplay, sSort, sLimit, sSubId, sImageId;
  NQuirn::SConnectionOptions connection;
  bool bJson = false, bSynopsis = false, bHelp = false;
  std::vector<std::string> aFilters, aQueries, aArgs;
};

int Usage(const std::string& sWhy) {
  std::fprintf(stderr, "quirn shop: %s\n%s", sWhy.c_str(), kHelp);
  return kExitUsage;
}

int Fail(const std::string& sWhy) {
  std::fprintf(stderr, "quirn shop: %s\n", sWhy.c_str());
  return kExitFailure;
}

// Options and positional arguments may be mixed in any order. --key is refused outright so the key
// never appears on the command line. Connection options are tried first: a negative result is an
// error, and any other nonzero result means the argument was taken. A repeated valued option keeps
// its last value, while --filter and --query accumulate.
bool bParse(const std::vector<std::string>& aArgs, SShopOptions& o, std::string& sError) {
  struct SValued {
    const char* pszName;
    std::string* pValue;
  };
  const SValued kValued[] = {{"--url", &o.sUrl},         {"--key-file", &o.sKeyFile}, {"-o", &o.sOutput},
                             {"--display", &o.sDisplay}, {"--sort", &o.sSort},        {"--limit", &o.sLimit},
                             {"--sub-id", &o.sSubId},    {"--image-id", &o.sImageId}};
  for (std::size_t i = 0; i < aArgs.size(); ++i) {
    const std::string& s = aArgs[i];
    if (s == "--help" || s == "-h") {
      o.bHelp = true;
      continue;
    }
    if (s == "--json") {
      o.bJson = true;
      continue;
    }
    if (s == "--synopsis") {
      o.bSynopsis = true;
      continue;
    }
    if (s == "--key") return sError = "the key is read from --key-file or the PRESTASHOP_KEY setting", false;
    if (int n = NQuirnShop::nParseShopConnectionOption(aArgs, i, o.connection, sError); n != 0) {
      if (n < 0) return false;
      continue;
    }
    bool bTaken = false;
    if (s == "--filter" || s == "--query") {
      if (i + 1 >= aArgs.size()) return sError = s + " needs a value", false;
      (s == "--filter" ? o.aFilters : o.aQueries).push_back(aArgs[++i]);
      continue;
    }
    // The loop does not stop at a match, but the names are distinct, so at most one entry matches.
    for (const SValued& v : kValued) {
      if (s != v.pszName) continue;
      if (i + 1 >= aArgs.size()) return sError = s + " needs a value", false;
      *v.pValue = aArgs[++i];
      bTaken = true;
    }
    if (bTaken) continue;
    // A lone "-" is kept as a positional argument rather than rejected.
    if (s.size() > 1 && s[0] == '-') return sError = "unknown option " + s, false;
    o.aArgs.push_back(s);
  }
  return true;
}

// One to three digits are taken as a type number as they stand, so "8" and "999" both pass;
// otherwise the name must match an entry of kTypes exactly.
bool bTypeOf(const std::string& sName, std::uint32_t& nType) {
  if (!sName.empty() && sName.find_first_not_of("0123456789") == std::string::npos && sName.size() < 4) {
    nType = static_cast<std::uint32_t>(std::stoul(sName));
    return true;
  }
  for (const STypeName& t : kTypes) {
    if (sName == t.pszName) {
      nType = t.nType;
      return true;
    }
  }
  return false;
}

// A record as read prints without the shop's root element; a file holding one
// is wrapped again so that it can be written back as it was read.
std::string DocumentBody(const std::string& sFile) {
  std::string s = NQuirnShop::sTrim(sFile);
  if (s.rfind("<?xml", 0) == 0 || s.find("<prestashop") != std::string::npos || s.empty() || s[0] != '<')
    return s;
  return "<prestashop xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n" + s + "\n</prestashop>";
}

// A deletion's "true" prints nothing.
std::string ResultText(const CHostVariant& v) { return NQuirnShop::ResultText(v, false); }

// Prints the connector's last error message, converted with FromHost, and returns the failure
// status.
int Failed(IClientWebSrvECommerce* pShop) { return Fail(FromHost(pShop->pGetLastError().sMessage)); }

// Every command's answer goes through here, so -o applies to all of them; a write failure is a
// failure exit, not a usage one.
int Output(const SShopOptions& o, const std::string& sData) {
  std::string sError;
  return NQuirn::bWriteOutputFile(o.sOutput, sData, sError) ? kExitOk : Fail(sError);
}

// Adds brackets unless the text already starts with '[': "id,name" becomes "[id,name]", and "[id]"
// is kept as is.
std::string Bracketed(const std::string& s) { return !s.empty() && s.front() == '[' ? s : "[" + s + "]"; }

// Search options become the connector's criteria and raw query texts.
bool bSearchParams(const SShopOptions& o, TECommerceCriteria& criteria, TECommerceParams& params,
                   std::string& sError) {
  for (const std::string& sFilter : o.aFilters) {
    std::size_t nEq = sFilter.find('=');
    // The first '=' splits the filter: "lastname=Dupont" gives the field lastname, operator "="
    // and value "Dupont", and "a=b=c" gives the value "b=c". An empty field such as "=x" is
    // refused.
    if (nEq == std::string::npos || nEq == 0) return sError = "--filter takes FIELD=VALUE", false;
    criteria.push_back({sFilter.substr(0, nEq), "=", ToHost(sFilter.substr(nEq + 1))});
  }
  std::vector<CHostVariant> aRaw;
  if (!o.sDisplay.empty()) {
    // Any --display switches the search from identifiers only to records. "full" adds no display=
    // text, while a field list becomes display=[…].
    params[kECParamIdsOnly].SetBool(false);
    if (o.sDisplay != "full") aRaw.emplace_back("display=" + Bracketed(o.sDisplay));
  }
  if (!o.sSort.empty()) aRaw.emplace_back("sort=" + Bracketed(o.sSort));
  if (!o.sLimit.empty()) {
    // Only digits and commas are accepted, as in "10" or "20,10".
    if (o.sLimit.find_first_not_of("0123456789,") != std::string::npos)
      return sError = "--limit takes N or OFFSET,N", false;
    aRaw.emplace_back("limit=" + o.sLimit);
  }
  for (const std::string& s : o.aQueries) aRaw.emplace_back(ToHost(s));
  if (!aRaw.empty()) params[kECParamRawQuery].SetList(std::move(aRaw));
  return true;
}

// o.aArgs must not be empty, which RunShop checks; a holds the arguments after the command. The
// resource type is resolved first for every command, so an unknown command given a valid type
// still reaches the final usage error.
int RunCommand(IClientWebSrvECommerce* pShop, const SShopOptions& o) {
  const std::string& sCommand = o.aArgs[0];
  std::vector<std::string> a(o.aArgs.begin() + 1, o.aArgs.end());
  auto nArgs = [&](std::size_t nMin, std::size_t nMax) { return a.size() >= nMin && a.size() <= nMax; };
  bool bImage = sCommand == "image-get" || sCommand == "image-put";
  std::uint32_t nType = 0;
  if (a.empty()) return Usage(sCommand + " needs a resource type");
  if (bImage) {
    if (a[0] == "products")
      nType = kECTypeProductImages;
    else if (a[0] == "categories")
      nType = kECTypeCategoryImages;
    else
      return Usage("images belong to products or categories");
  } else if (!bTypeOf(a[0], nType)) {
    return Usage("unknown resource type " + a[0]);
  }
  TECommerceParams params;
  if (o.bJson) params[kECParamJson].SetBool(true);
  CHostVariant vResult;

  if (sCommand == "read" && nArgs(1, 2)) {
    if (a.size() == 1) {
      // read without an ID is a search with no criteria, which returns the identifiers of all
      // resources of the type.
      if (!pShop->bRechercheXXX(&vResult, nType, {}, params)) return Failed(pShop);
    } else {
      params[kECParamItemId] = CHostVariant(a[1]);
      if (!pShop->bLitXXX(&vResult, nType, params)) return Failed(pShop);
    }
    return Output(o, ResultText(vResult));
  }
  if (sCommand == "search" && nArgs(1, 1)) {
    TECommerceCriteria criteria;
    std::string sError;
    if (!bSearchParams(o, criteria, params, sError)) return Usage(sError);
    if (!pShop->bRechercheXXX(&vResult, nType, criteria, params)) return Failed(pShop);
    return Output(o, ResultText(vResult));
  }
  // a[1] is the owner type and a[2] its identifier, as in "list orders customers 1". The search
  // options apply here too, and --sub-id adds a second identifier.
  if (sCommand == "list" && nArgs(3, 3)) {
    std::uint32_t nOwner = 0;
    if (!bTypeOf(a[1], nOwner)) return Usage("unknown resource type " + a[1]);
    TECommerceCriteria criteria;
    std::string sError;
    if (!bSearchParams(o, criteria, params, sError)) return Usage(sError);
    params[kECParamItemId] = CHostVariant(a[2]);
    if (!o.sSubId.empty()) params[kECParamSubItemId] = CHostVariant(o.sSubId);
    if (!pShop->bFilterByIDXXX(&vResult, nType, nOwner, criteria, params)) return Failed(pShop);
    return Output(o, ResultText(vResult));
  }
  if (sCommand == "blank" && nArgs(1, 1)) {
    if (o.bSynopsis) params[kECParamSynopsis].SetBool(true);
    if (!pShop->bInitCreateXXX(&vResult, nType, params)) return Failed(pShop);
    return Output(o, ResultText(vResult));
  }
  // The file is always the last argument, so "create TYPE FILE" and "modify TYPE ID FILE" share
  // this branch; modify also sends the ID.
  if ((sCommand == "create" && nArgs(2, 2)) || (sCommand == "modify" && nArgs(3, 3))) {
    std::string sBody;
    if (!NQuirn::bReadWholeFile(a.back(), sBody)) return Fail("cannot read " + a.back());
    params[kECParamBody] = CHostVariant(ToHost(DocumentBody(sBody)));
    if (sCommand == "modify") params[kECParamItemId] = CHostVariant(a[1]);
    bool bOk = sCommand == "create" ? pShop->bCreerXXX(&vResult, nType, params)
                                    : pShop->bModifierXXX(&vResult, nType, params);
    return bOk ? Output(o, ResultText(vResult)) : Failed(pShop);
  }
  if (sCommand == "delete" && nArgs(2, 2)) {
    params[kECParamItemId] = CHostVariant(a[1]);
    if (!pShop->bSupprimerXXX(&vResult, nType, params)) return Failed(pShop);
    return Output(o, ResultText(vResult));
  }
  if (sCommand == "image-get" && nArgs(2, 3)) {
    // Image bytes are binary, so -o FILE is required instead of writing to the terminal.
    if (o.sOutput.empty()) return Usage("image-get writes its image with -o FILE");
    params[kECParamParentId] = CHostVariant(a[1]);
    if (a.size() == 3) params[kECParamItemId] = CHostVariant(a[2]);
    if (!pShop->bLitXXX(&vResult, nType, params)) return Failed(pShop);
    const auto& ab = vResult.abBytes();
    // The bytes are written unchanged rather than through ResultText.
    return Output(o, std::string(ab.begin(), ab.end()));
  }
  if (sCommand == "image-put" && nArgs(3, 3)) {
    // The ifstream only checks that the file can be opened before its path is handed to SetFile.
    std::ifstream probe(a[2], std::ios::binary);
    if (!probe) return Fail("cannot read " + a[2]);
    params[kECParamParentId] = CHostVariant(a[1]);
    params[kECParamBody].SetFile(a[2], {}, false);
    bool bOk;
    // Without --image-id a new image is added through the create call; with it, that image is
    // replaced through the modify call.
    if (o.sImageId.empty()) {
      bOk = pShop->bCreerXXX(&vResult, nType, params);
    } else {
      params[kECParamItemId] = CHostVariant(o.sImageId);
      bOk = pShop->bModifierXXX(&vResult, nType, params);
    }
    return bOk ? Output(o, ResultText(vResult)) : Failed(pShop);
  }
  return Usage("unknown command or wrong number of arguments: " + sCommand);
}

// The first argument picks the shop, and magento hands the remaining arguments to RunShopMagento
// untouched. For prestashop the steps run in order: parse, help, command and URL checks, key,
// connection settings, then the connector.
int RunShop(SQuirnContext& ctx) {
  if (ctx.aArgs.empty()) return Usage("which shop? (prestashop, magento)");
  if (ctx.aArgs[0] == "--help" || ctx.aArgs[0] == "-h") {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (ctx.aArgs[0] == "magento")
    return NQuirn::RunShopMagento(ctx.pModule, {ctx.aArgs.begin() + 1, ctx.aArgs.end()});
  if (ctx.aArgs[0] != "prestashop") return Usage("unknown shop " + ctx.aArgs[0] + " (prestashop, magento)");
  SShopOptions o;
  std::string sError;
  if (!bParse({ctx.aArgs.begin() + 1, ctx.aArgs.end()}, o, sError)) return Usage(sError);
  if (o.bHelp) {
    std::fputs(kHelp, stdout);
    return kExitOk;
  }
  if (o.aArgs.empty()) return Usage("no command");
  if (o.sUrl.empty()) return Usage("--url is required");

  std::string sKey;
  // The key comes from the key file or the PRESTASHOP_KEY setting. A successful read that yields
  // an empty key is a usage error, not a failure.
  if (!NQuirnShop::bReadShopKey(o.sKeyFile, "PRESTASHOP_KEY", sKey, sError)) return Fail(sError);
  if (sKey.empty()) return Usage("no web service key: give --key-file FILE or set PRESTASHOP_KEY");
  // The three setting names, for timeout, CA file and log, go with the parsed connection options,
  // and this runs before the connector is made.
  if (!NQuirn::bApplyConnectionSettings(
          o.connection,
          {NSettings::kPrestashopTimeout, NSettings::kPrestashopCaFile, NSettings::kPrestashopLog}, sError))
    return Fail(sError);

  // Unlike rest and oauth2, the factory's third argument here is this plain number, not the
  // address of a variant.
  constexpr std::uint64_t kPrestashop = 2;
  PShop pShop(static_cast<IClientWebSrvECommerce*>(
      ctx.pModule->pCreateObject(kKindECommerce, NQuirn::pHostObject(), kPrestashop)));
  if (!pShop) return Fail("the module made no PrestaShop connector");
  // URL and key are set on the connector before any command runs.
  pShop->SetURL(o.sUrl.c_str());
  pShop->SetSetting(kECSettingApiKey, sKey.c_str());
  return RunCommand(pShop.get(), o);
}

// quirn shop --help and quirn help shop: the details after the usage line, then Magento's.
void PrintShopHelp() {
  // strstr needs kHelp to contain "\nsubcommands:", and the +1 skips that newline, leaving out
  // kHelp's own usage lines.
  std::fputs(std::strstr(kHelp, "\nsubcommands:") + 1, stdout);
  std::fputs("\n", stdout);
  NQuirn::PrintShopMagentoHelp();
}

const CQuirnCommand g_shop("shop", kUsage, &RunShop, true, &PrintShopHelp);

}  // namespace
