/*
 * Parses `quirn ebics ORDER [options]` into the name-to-value map of SEbicsOptions: the first
 * argument picks an order of kOrders, and each option must be one of kCommon or of that order's
 * own list, with the names in kFlags taking no value. A profile named by --profile is read after
 * the command line and fills only settings not already given, so the command line wins. pin may
 * come only from a profile that others cannot read. sEbicsHelp builds the help from the same
 * tables, keeping help and accepted options in step.
 */
#include "quirn/ebicsoptions.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <set>

namespace NQuirnEbics {
namespace {

// Flags take no value and are stored as "1"; every other option consumes the next argument.
const std::set<std::string> kFlags = {"cert-flag", "raw", "ask-pin", "help"};

// The name without dashes; the help starts with the value placeholder, spaced so the descriptions
// line up.
struct SOption {
  const char* pszName;
  const char* pszHelp;
};

// Options every order takes, in the order the help lists them.
const std::vector<SOption> kCommon = {
    {"url", "URL           the bank's EBICS address"},
    {"host-id", "ID        the bank's HostID"},
    {"partner-id", "ID     the customer's PartnerID"},
    {"user-id", "ID        the subscriber's UserID"},
    {"version", "3|4|5     EBICS version H003, H004 or H005 (default 4)"},
    {"security-medium", "M security medium (default 0000)"},
    {"sig-cert", "FILE     signature key A005 (.pfx, .pem) or its thumbprint"},
    {"auth-cert", "FILE    authentication key X002"},
    {"enc-cert", "FILE     encryption key E002 (default: the authentication key)"},
    {"bank-keys", "DIR     folder of the bank's keys (hpb writes them there)"},
    {"cert-flag", "        send certificates (on by default under version 5)"},
    {"ask-pin", "          ask for the signature key's PIN on the terminal"},
    {"raw", "              hev, hpd: the bank's XML as it came"},
    {"o", "FILE             write the result to FILE (whole or not at all)"},
    {"profile", "FILE      read name=value options from FILE (mode 0600 when it holds pin=)"},
    {"help", "             this text"},
};

// Settings only a profile may hold: a PIN on the command line shows in the process list.
const std::set<std::string> kProfileOnly = {"pin"};

// An order, its help line, and the options only it accepts on top of kCommon.
struct SOrder {
  const char* pszName;
  const char* pszHelp;
  std::vector<std::string> aOptions;
};

const std::vector<SOrder> kOrders = {
    {"hev", "versions the bank speaks", {}},
    {"ini", "send the signature key", {}},
    {"hia", "send the authentication and encryption keys", {}},
    {"hpb", "fetch and save the bank's keys (needs --bank-keys)", {}},
    {"hpd", "bank parameters", {}},
    {"haa", "order types available", {}},
    {"hac", "customer protocol (XML)", {}},
    {"htd", "customer and subscriber data", {}},
    {"hkd", "customer data", {}},
    {"ptk", "customer protocol (text)", {}},
    {"spr", "suspend the subscriber [--spr-user ID]", {"spr-user"}},
    {"fdl",
     "file download --format F [--country C] [--start YYYY-MM-DD --end YYYY-MM-DD]",
     {"format", "country", "start", "end"}},
    {"btd",
     "EBICS 3.0 download --service S --msg-name N [--scope S] [--option O] [--msg-version V]\n"
     "              [--msg-variant V] [--msg-format F] [--start --end]",
     {"service", "scope", "option", "msg-name", "msg-version", "msg-variant", "msg-format", "start", "end"}},
    {"download",
     "any download --order-type T [--attribute A] [--params FILE]",
     {"order-type", "attribute", "params"}},
    {"ful",
     "file upload --format F --file PATH [--country C] [--order-type T]",
     {"format", "country", "order-type", "file"}},
    {"btu",
     "EBICS 3.0 upload, the options of btd with --file PATH",
     {"service", "scope", "option", "msg-name", "msg-version", "msg-variant", "msg-format", "file"}},
    {"upload",
     "any upload --order-type T --file PATH [--attribute A] [--params FILE]",
     {"order-type", "attribute", "params", "file"}},
    {"pub", "change the signature key --new-sig-cert FILE", {"new-sig-cert"}},
    {"letter", "initialisation letters (HTML) after INI and HIA", {}},
};

// Null for an unknown order name.
const SOrder* pOrder(const std::string& sName) {
  for (const SOrder& o : kOrders)
    if (sName == o.pszName) return &o;
  return nullptr;
}

bool bCommon(const std::string& sName) {
  for (const SOption& o : kCommon)
    if (sName == o.pszName) return true;
  return false;
}

// sOrder must be a known order: the result of pOrder is dereferenced, and both callers pass an
// order already checked.
bool bKnown(const std::string& sOrder, const std::string& sName) {
  if (bCommon(sName)) return true;
  for (const std::string& s : pOrder(sOrder)->aOptions)
    if (s == sName) return true;
  return false;
}

// Strips spaces, tabs, CR and LF at both ends: "  a b \r" gives "a b", and an all-blank line gives
// an empty string.
std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// True only when stat succeeds and no group or other permission bit is set: 0600 passes, 0640
// fails, and a missing file fails.
bool bOwnerOnly(const std::string& sPath) {
  struct stat st {};
  return ::stat(sPath.c_str(), &st) == 0 && (st.st_mode & 077) == 0;
}

// Reads the profile line by line and stops at the first bad line, prefixing the message with file
// and line, e.g. "bank.conf:3: ".
bool bLoadProfile(const std::string& sFile, SEbicsOptions& o, std::string& sError) {
  std::ifstream in(sFile, std::ios::binary);
  if (!in) return sError = "cannot read the profile " + sFile, false;
  std::string sLine;
  int nLine = 0;
  while (std::getline(in, sLine)) {
    ++nLine;
    std::string sWhere = sFile + ":" + std::to_string(nLine) + ": ";
    // A NUL byte marks a file that is not text.
    if (sLine.find('\0') != std::string::npos) return sError = sWhere + "not a text file", false;
    sLine = Trim(sLine);
    // Blank lines and lines starting with '#' are skipped.
    if (sLine.empty() || sLine[0] == '#') continue;
    std::size_t eq = sLine.find('=');
    std::string sName = Trim(sLine.substr(0, eq));
    // A line without '=' is refused, and so are profile and help, so one profile cannot name
    // another.
    bool bAllowed = eq != std::string::npos && sName != "profile" && sName != "help" &&
                    (bKnown(o.sOrder, sName) || kProfileOnly.count(sName));
    if (!bAllowed) return sError = sWhere + "unknown setting '" + sName + "'", false;
    // The file's mode is checked for each pin line.
    if (kProfileOnly.count(sName) && !bOwnerOnly(sFile))
      return sError = sWhere + sName + " in a file others can read (chmod 600 " + sFile + ")", false;
    // Values already present are kept: --format x on the command line beats format=y here, and the
    // first of two equal lines in the profile wins.
    if (!o.bHas(sName)) o.values[sName] = Trim(sLine.substr(eq + 1));
  }
  return true;
}

}  // namespace

bool bIsOrder(const std::string& sOrder) { return pOrder(sOrder) != nullptr; }

// Order names are padded to twelve columns: "hev" gets nine spaces.
std::string sEbicsHelp() {
  std::string s =
      "usage: quirn ebics ORDER [options]\n"
      "Runs one EBICS order through the module's EBICS client.\n\norders:\n";
  for (const SOrder& o : kOrders)
    s += "  " + std::string(o.pszName) + std::string(12 - std::string(o.pszName).size(), ' ') + o.pszHelp +
         "\n";
  s += "\noptions of every order (also as name=value lines of a profile):\n";
  for (const SOption& o : kCommon)
    s += std::string(o.pszName) == "o" ? "  -o " + std::string(o.pszHelp) + "\n"
                                       : "  --" + std::string(o.pszName) + " " + o.pszHelp + "\n";
  s += "\nThe signature key's PIN comes from pin= in a profile of mode 0600, the setting\n"
       "EBICS_SIGNATURE_PIN, or --ask-pin; never from the command line.\n"
       "\nexit status: 0 done, 1 failed, 2 usage error, 3 no download data available\n"
       "\nexample:\n"
       "  quirn ebics fdl --profile bank.conf --format camt.053.001.02 -o statement.xml\n"
       "  quirn ebics upload --profile bank.conf --order-type CCT --file payments.xml\n";
  return s;
}

// quirn ebics --help: the help text without its usage line, which quirn prints first.
void PrintEbicsOptions() {
  std::string s = sEbicsHelp();
  // Skips everything up to the first newline, the usage line quirn has already printed.
  std::fputs(s.c_str() + s.find('\n') + 1, stdout);
}

// Fills o.sOrder and o.values from the arguments; on a false result sError holds the reason.
bool bParseEbicsOptions(const std::vector<std::string>& aArgs, SEbicsOptions& o, std::string& sError) {
  if (aArgs.empty()) return sError = "an order is needed", false;
  // Help is recognised only as the first argument; it sets the order to "help" and skips every
  // other check.
  if (aArgs[0] == "--help" || aArgs[0] == "-h" || aArgs[0] == "help") {
    o.sOrder = "help";
    return true;
  }
  o.sOrder = aArgs[0];
  if (!pOrder(o.sOrder)) return sError = "unknown order '" + o.sOrder + "'", false;
  for (std::size_t i = 1; i < aArgs.size(); ++i) {
    const std::string& s = aArgs[i];
    std::string sName;
    if (s == "-o")
      sName = "o";
    else if (s == "-h")
      sName = "help";
    else if (s.rfind("--", 0) == 0 && s.size() > 2)
      sName = s.substr(2);
    else
      return sError = "unexpected argument '" + s + "'", false;
    std::string sValue = "1";
    // An inline "=" supplies the value even for a flag, and may leave it empty, as in "--format=".
    if (std::size_t eq = sName.find('='); eq != std::string::npos) {
      sValue = sName.substr(eq + 1);
      sName = sName.substr(0, eq);
    } else if (!kFlags.count(sName) && !kProfileOnly.count(sName)) {
      if (i + 1 >= aArgs.size()) return sError = "option " + s + " needs a value", false;
      sValue = aArgs[++i];
    }
    // pin is refused in both forms, with or without "=".
    if (kProfileOnly.count(sName))
      return sError = "--" + sName + " would show in the process list: put " + sName +
                      "= in a profile of mode 0600, or use --ask-pin",
             false;
    // An option of another order is refused, e.g. --format with hev.
    if (!bKnown(o.sOrder, sName))
      return sError = "option --" + sName + " does not apply to " + o.sOrder, false;
    // A repeated option keeps its last value.
    o.values[sName] = sValue;
  }
  // Help after an order returns before any profile is read.
  if (o.bHas("help")) return true;
  // The profile is read last, so it only adds settings the command line left out.
  if (o.bHas("profile") && !bLoadProfile(o.sGet("profile"), o, sError)) return false;
  return true;
}

}  // namespace NQuirnEbics
