#include "quirn/ebicsoptions.h"

#include <cstdio>
#include <fstream>
#include <set>

namespace NQuirnEbics {
namespace {

const std::set<std::string> kFlags = {"cert-flag", "raw"};
const std::vector<std::string> kCommon = {
    "url",      "host-id",   "partner-id", "user-id", "version", "security-medium", "sig-cert", "auth-cert",
    "enc-cert", "bank-keys", "cert-flag",  "raw",     "o",       "profile",         "pin"};

const std::map<std::string, std::vector<std::string>> kOrders = {
    {"hev", {}},
    {"ini", {}},
    {"hia", {}},
    {"hpb", {}},
    {"hpd", {}},
    {"haa", {}},
    {"hac", {}},
    {"htd", {}},
    {"hkd", {}},
    {"ptk", {}},
    {"spr", {"spr-user"}},
    {"fdl", {"format", "country", "start", "end"}},
    {"btd",
     {"service", "scope", "option", "msg-name", "msg-version", "msg-variant", "msg-format", "start", "end"}},
    {"ful", {"format", "country", "order-type", "file"}},
    {"btu", {"service", "scope", "option", "msg-name", "msg-version", "msg-variant", "msg-format", "file"}},
    {"pub", {"new-sig-cert"}},
    {"download", {"order-type", "attribute", "params"}},
    {"letter", {}},
};

bool bKnown(const std::string& sOrder, const std::string& sName) {
  for (const std::string& s : kCommon)
    if (s == sName) return true;
  for (const std::string& s : kOrders.at(sOrder))
    if (s == sName) return true;
  return false;
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool bLoadProfile(const std::string& sFile, SEbicsOptions& o, std::string& sError) {
  std::ifstream in(sFile);
  if (!in) return sError = "cannot read the profile " + sFile, false;
  std::string sLine;
  int nLine = 0;
  while (std::getline(in, sLine)) {
    ++nLine;
    sLine = Trim(sLine);
    if (sLine.empty() || sLine[0] == '#') continue;
    std::size_t eq = sLine.find('=');
    std::string sName = Trim(sLine.substr(0, eq));
    if (eq == std::string::npos || !bKnown(o.sOrder, sName) || sName == "profile")
      return sError = sFile + ":" + std::to_string(nLine) + ": unknown setting '" + sName + "'", false;
    if (!o.bHas(sName)) o.values[sName] = Trim(sLine.substr(eq + 1));
  }
  return true;
}

std::string Typed(const std::string& sName) { return (sName.size() == 1 ? "-" : "--") + sName; }

}  // namespace

void PrintEbicsOptions() {
  std::printf("orders:");
  for (const auto& [sOrder, aOptions] : kOrders) std::printf(" %s", sOrder.c_str());
  std::printf("\noptions of every order:");
  for (const std::string& s : kCommon) std::printf(" %s", Typed(s).c_str());
  std::printf("\noptions of one order:\n");
  for (const auto& [sOrder, aOptions] : kOrders) {
    if (aOptions.empty()) continue;
    std::printf("  %s:", sOrder.c_str());
    for (const std::string& s : aOptions) std::printf(" %s", Typed(s).c_str());
    std::printf("\n");
  }
}

const std::vector<std::string>* pOrderOptions(const std::string& sOrder) {
  auto it = kOrders.find(sOrder);
  return it == kOrders.end() ? nullptr : &it->second;
}

bool bParseEbicsOptions(const std::vector<std::string>& aArgs, SEbicsOptions& o, std::string& sError) {
  if (aArgs.empty()) return sError = "an order is needed", false;
  o.sOrder = aArgs[0];
  if (!pOrderOptions(o.sOrder)) return sError = "unknown order '" + o.sOrder + "'", false;
  for (std::size_t i = 1; i < aArgs.size(); ++i) {
    const std::string& s = aArgs[i];
    std::string sName;
    if (s == "-o")
      sName = "o";
    else if (s.rfind("--", 0) == 0 && s.size() > 2)
      sName = s.substr(2);
    else
      return sError = "unexpected argument '" + s + "'", false;
    std::string sValue = "1";
    if (std::size_t eq = sName.find('='); eq != std::string::npos) {
      sValue = sName.substr(eq + 1);
      sName = sName.substr(0, eq);
    } else if (!kFlags.count(sName)) {
      if (i + 1 >= aArgs.size()) return sError = "option " + s + " needs a value", false;
      sValue = aArgs[++i];
    }
    if (!bKnown(o.sOrder, sName))
      return sError = "option --" + sName + " does not apply to " + o.sOrder, false;
    o.values[sName] = sValue;
  }
  if (o.bHas("profile") && !bLoadProfile(o.sGet("profile"), o, sError)) return false;
  return true;
}

}  // namespace NQuirnEbics
