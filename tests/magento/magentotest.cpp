/*
 * Drives the shop simulator for the tests: the constructor starts the Python script as a child
 * server on port 0 with a temporary state folder, and the other members talk to it only through
 * files in that folder. SetFaults writes faults.json as a JSON array of fault names that the next
 * requests consume in order. The call journal calls.jsonl is read line by line and matched with
 * regular expressions, and ClearCalls empties it between steps. MakeClient builds a connector
 * whose single reference the returned pointer releases.
 */
#include "tests/magento/magentotest.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace NMagentoTest {

CMagento::CMagento(std::vector<std::string> aExtraArgs) {
  std::vector<std::string> aArgv = {NTestSupport::PythonPath(),
                                    std::string(WS_SOURCE_DIR) + "/tools/sim/magento/magentosim.py",
                                    "--port",
                                    "0",
                                    "--user",
                                    std::string(kUser) + ":" + kKey,
                                    "--state",
                                    m_folder.sPath(),
                                    "--stall-seconds",
                                    "4"};
  // Extra arguments follow the fixed ones.
  aArgv.insert(aArgv.end(), aExtraArgs.begin(), aExtraArgs.end());
  if (!m_server.bStart(aArgv)) ADD_FAILURE() << "the Magento simulator did not start";
}

void CMagento::SetFaults(const std::vector<std::string>& aFaults) {
  std::string s = "[";
  // Each name is wrapped in quotes as it stands, with commas between: {"html"} gives ["html"].
  for (std::size_t i = 0; i < aFaults.size(); ++i) s += (i ? ",\"" : "\"") + aFaults[i] + "\"";
  NTestSupport::bWriteFile(m_folder / "faults.json", s + "]");
}

std::string CMagento::sJournal() const { return NTestSupport::sReadFile(m_folder / "calls.jsonl"); }

std::vector<std::string> CMagento::aCalls(const std::string& sArgument) const {
  std::vector<std::string> a;
  std::istringstream in(sJournal());
  std::string sLine;
  std::regex call("\"call\": \"([A-Za-z]+)\"");
  // The value group takes any byte but a quote or backslash, or a backslash with the next byte, so
  // an escaped quote stays inside the value.
  std::regex arg("\"" + (sArgument.empty() ? std::string("-") : sArgument) +
                 "\": \"((?:[^\"\\\\]|\\\\.)*)\"");
  while (std::getline(in, sLine)) {
    std::smatch m;
    if (!std::regex_search(sLine, m, call)) continue;
    std::string s = m[1].str();
    // A line without that argument still adds the bare call name, which is how login and
    // endSession lines appear in the lists.
    if (!sArgument.empty() && std::regex_search(sLine, m, arg)) s += ":" + m[1].str();
    a.push_back(s);
  }
  return a;
}

void CMagento::ClearCalls() { NTestSupport::bWriteFile(m_folder / "calls.jsonl", ""); }

ClientPtr MakeClient(NTestSupport::CScopedHost& host, const std::string& sUrl, const std::string& sKey) {
  // new plus nAddRef gives the one reference that ClientPtr drops through SRelease when it goes
  // out of scope.
  auto* p = new NECommerce::CClientMagento(host.pHostObject());
  p->nAddRef();
  p->SetURL(sUrl.c_str());
  p->SetSetting(kECSettingUser, kUser);
  p->SetSetting(kECSettingApiKey, sKey.c_str());
  return ClientPtr(p);
}

}  // namespace NMagentoTest
