#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/standinhost.h"
#include "hostbridge/hostbridge.h"

TEST(StandInHostProgress, ModuleReportsReachTheSinkInOrder) {
  NHost::CStandInHost host;
  std::vector<std::string> seen;
  host.SetProgressSink([&](const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal) {
    seen.push_back(std::string(pszTask) + " " + std::to_string(nDone) + "/" + std::to_string(nTotal));
  });
  NHostBridge::ReportProgress("FUL", 1, 2);  // no host installed: nothing happens
  IHostServices* pBefore = NHostBridge::pHostServices();
  NHostBridge::SetHostServices(&host);
  NHostBridge::ReportProgress("FUL", 1, 2);
  NHostBridge::ReportProgress("FUL", 2, 2);
  NHostBridge::SetHostServices(pBefore);
  EXPECT_EQ(seen, (std::vector<std::string>{"FUL 1/2", "FUL 2/2"}));
}
