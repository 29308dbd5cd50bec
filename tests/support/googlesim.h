// The Google services simulator (tools/sim/google) started by a test on
// 127.0.0.1, with its request counters and the last request it received.
#pragma once
#include <string>
#include <vector>

#include "tests/support/childprocess.h"

namespace NTestSupport {

class CGoogleSim {
 public:
  // The simulator accepts the one key sKey. (Inline: the source folder is
  // known to test programs only.)
#ifdef WS_SOURCE_DIR
  explicit CGoogleSim(const std::string& sKey = "simkey", const std::vector<std::string>& aExtraArgs = {})
      : CGoogleSim(std::string(WS_SOURCE_DIR) + "/tools/sim/google/googlesim.py", sKey, aExtraArgs) {}
#endif
  CGoogleSim(const std::string& sScript, const std::string& sKey, const std::vector<std::string>& aExtraArgs);
  bool bRunning() const { return m_server.nPort() != 0; }
  int nPort() const { return m_server.nPort(); }
  std::string sBaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_server.nPort()) + "/"; }

  // Requests counted so far: "directions", "translate" or "total"; -1 when
  // the simulator did not answer.
  int nCount(const std::string& sKind) const;
  // The last counted request as the simulator's JSON text.
  std::string sLastRequest() const;
  void Reset() const;

 private:
  std::string sControl(const std::string& sPath) const;
  CChildServer m_server;
};

}  // namespace NTestSupport
