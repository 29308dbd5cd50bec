// Options of `quirn ebics`: from the command line and from a profile file
// (one name=value per line, names without the dashes); the command line wins.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace NQuirnEbics {

struct SEbicsOptions {
  std::string sOrder;
  std::map<std::string, std::string> values;  // name (without dashes) -> value; flags hold "1"

  bool bHas(const std::string& sName) const { return values.count(sName) != 0; }
  std::string sGet(const std::string& sName, const std::string& sDefault = "") const {
    auto it = values.find(sName);
    return it == values.end() ? sDefault : it->second;
  }
};

// Parses `ORDER [options]`. On a usage error returns false with the reason.
// "--help" alone gives the order "help"; with an order, the option "help".
bool bParseEbicsOptions(const std::vector<std::string>& aArgs, SEbicsOptions& o, std::string& sError);

bool bIsOrder(const std::string& sOrder);
// Every order and option with an example.
std::string sEbicsHelp();

// Prints the orders and every option as typed (--name, -o), from the tables
// the parser uses: the details of `quirn ebics --help`.
void PrintEbicsOptions();

}  // namespace NQuirnEbics
