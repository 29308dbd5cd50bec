// The OAuth 2 provider of the suite (oauth2_provider.mjs over
// oauth2-mock-server, installed with npm ci into the build tree on first
// use) and the scripted browser the stand-in host opens.
#pragma once
#include <string>
#include <vector>

#include "tests/support/childprocess.h"
#include "tests/support/scopedhost.h"

namespace NOAuthTest {

// Installs the provider's packages when missing; false with a reason.
bool bEnsureProvider(std::string& sError);

struct SProvider {
  NTestSupport::CChildServer server;
  // Starts the provider with these extra arguments (--secret s3cret first).
  bool bStart(const std::vector<std::string>& aExtra = {});
  std::string sBase() const { return "http://127.0.0.1:" + std::to_string(server.nPort()); }
  // A counter of /stats ("authorize", "code", "refresh", "resource", "secretsSeen").
  int nStat(const char* pszName) const;
  std::string sStats() const;
};

// The stand-in host's browser becomes tests/oauth/browser.py in the given
// mode; its log (status and alert class per page) goes to sLogFile.
void UseScriptedBrowser(NTestSupport::CScopedHost& host, const std::string& sMode,
                        const std::string& sLogFile);
std::string sReadFile(const std::string& sPath);
// A port that was free a moment ago.
int nFreePort();

}  // namespace NOAuthTest
