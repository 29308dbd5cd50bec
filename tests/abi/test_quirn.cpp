// The quirn command line around the built module: exit statuses and output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct SRun {
  int nStatus = -1;
  std::string sOut;  // standard output, or standard error when asked for
};

// Single quotes keep the path as one word. For stderr, "2>&1 >/dev/null" sends stderr into the
// pipe and then discards stdout, and the order of the two matters. nStatus stays -1 if popen fails
// or the process does not exit normally.
SRun RunQuirn(const std::string& sArgs, bool bStderr = false) {
  std::string sCommand =
      std::string("'") + QUIRN_PATH + "' " + sArgs + (bStderr ? " 2>&1 >/dev/null" : " 2>/dev/null");
  SRun r;
  FILE* pipe = popen(sCommand.c_str(), "r");
  if (!pipe) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, pipe)) r.sOut += buf;
  int n = pclose(pipe);
  r.nStatus = WIFEXITED(n) ? WEXITSTATUS(n) : -1;
  return r;
}

const std::string kModule = std::string("--module '") + WS_MODULE_PATH + "' ";

}  // namespace

TEST(Quirn, InfoNamesTheModuleAndItsKinds) {
  SRun r = RunQuirn(kModule + "info");
  EXPECT_EQ(r.nStatus, 0);
  EXPECT_NE(r.sOut.find("module: WEBSERVICE"), std::string::npos) << r.sOut;
  EXPECT_NE(r.sOut.find("version: 11"), std::string::npos) << r.sOut;
  EXPECT_NE(r.sOut.find("73 EBICS client"), std::string::npos) << r.sOut;
}

// Each malformed command line exits 2 and prints "usage" on stderr. So does an extra argument
// after info.
TEST(Quirn, UsageErrorsExitWithStatus2) {
  for (const char* pszArgs :
       {"", "no-such-command", "--module", "--frobnicate info", "help no-such-command"}) {
    SRun r = RunQuirn(pszArgs, true);
    EXPECT_EQ(r.nStatus, 2) << pszArgs;
    EXPECT_NE(r.sOut.find("usage"), std::string::npos) << pszArgs;
  }
  EXPECT_EQ(RunQuirn(kModule + "info extra").nStatus, 2);
}

TEST(Quirn, HelpAndMissingModule) {
  SRun r = RunQuirn("help");
  EXPECT_EQ(r.nStatus, 0);
  EXPECT_NE(r.sOut.find("info"), std::string::npos);
  // A module that cannot be loaded exits 1, and stderr names its path.
  SRun rMissing = RunQuirn("--module no-such-dir/WEBSERVICE.so info", true);
  EXPECT_EQ(rMissing.nStatus, 1);
  EXPECT_NE(rMissing.sOut.find("no-such-dir/WEBSERVICE.so"), std::string::npos);
}
