/*
 * Support for the OAuth 2 tests. bEnsureProvider installs the provider's npm packages into the
 * build tree and copies its script beside them. SProvider then starts that script under node and
 * reads its /stats counters through curl. UseScriptedBrowser points the host's URL opener at a
 * Python script, and nFreePort asks the kernel for an unused loopback port. bEnsureProvider must
 * succeed before bStart, because bStart runs the copied script from the npm folder. Temporary file
 * names carry the process id, so suites running in parallel never share a file.
 */
#include "tests/oauth/oauth2peer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/urlopener.h"

namespace NOAuthTest {

namespace fs = std::filesystem;

namespace {

// The script and the package manifests are read from the source tree; packages and the script copy
// live under the build tree.
const std::string kSourceDir = std::string(WS_SOURCE_DIR) + "/tests/oauth";
const std::string kNpmDir = std::string(WS_BINARY_DIR) + "/tests/oauth/npm";

}  // namespace

bool bEnsureProvider(std::string& sError) {
  std::error_code ec;
  // Any error goes into ec and is not checked here; if the folder is missing, the shell command's
  // cd fails and the install reports it.
  fs::create_directories(kNpmDir, ec);
  // Suites run in parallel: one npm ci at a time, under a lock file.
  std::string sCmd = "cd '" + kNpmDir + "' && flock install.lock sh -c '" +
                     "test -f node_modules/oauth2-mock-server/package.json || (cp \"" + kSourceDir +
                     "/package.json\" \"" + kSourceDir +
                     "/package-lock.json\" . && npm ci --no-audit --no-fund --silent)' >install.log 2>&1";
  // npm ci runs only when node_modules lacks the mock server's package.json. The comma expression
  // stores the message and returns false.
  if (std::system(sCmd.c_str()) != 0) return sError = "npm ci failed, see " + kNpmDir + "/install.log", false;
  // The script resolves its package from the folder it lies in. Renamed
  // into place, so that a provider starting in a parallel suite never reads
  // half a file.
  const std::string sTemp = kNpmDir + "/oauth2_provider.mjs." + std::to_string(getpid());
  // The copy gets a pid-suffixed name first. The rename within one folder then replaces the target
  // in one step.
  fs::copy_file(kSourceDir + "/oauth2_provider.mjs", sTemp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(sTemp, kNpmDir + "/oauth2_provider.mjs", ec);
  // True when both copy and rename succeeded; otherwise ec's message goes to sError and the result
  // is false.
  return !ec || (sError = ec.message(), false);
}

bool SProvider::bStart(const std::vector<std::string>& aExtra) {
  std::vector<std::string> a = {"/usr/bin/node", kNpmDir + "/oauth2_provider.mjs", "--secret", "s3cret"};
  a.insert(a.end(), aExtra.begin(), aExtra.end());
  return server.bStart(a);
}

std::string SProvider::sStats() const {
  // curl saves /stats into a per-process file, which is read back and removed. When curl fails,
  // the result is an empty string.
  std::string sFile = kNpmDir + "/stats-" + std::to_string(getpid()) + ".json";
  std::string sCmd = "curl -s -o '" + sFile + "' " + sBase() + "/stats";
  if (std::system(sCmd.c_str()) != 0) return {};
  std::string s = sReadFile(sFile);
  std::remove(sFile.c_str());
  return s;
}

int SProvider::nStat(const char* pszName) const {
  std::string s = sStats();
  std::string sKey = std::string("\"") + pszName + "\":";
  std::size_t n = s.find(sKey);
  // Gives -1 when the name is missing. Otherwise atoi reads the number after the colon, so
  // "\"refresh\":3" gives 3.
  return n == std::string::npos ? -1 : std::atoi(s.c_str() + n + sKey.size());
}

void UseScriptedBrowser(NTestSupport::CScopedHost& host, const std::string& sMode,
                        const std::string& sLogFile) {
  // Overwriting both variables lets a later call switch the mode and log file for browsers started
  // afterwards.
  setenv("OAUTH_BROWSER_MODE", sMode.c_str(), 1);
  setenv("OAUTH_BROWSER_LOG", sLogFile.c_str(), 1);
  host.Host().SetUrlOpener([](const std::string& sUrl) {
    return NHost::bSpawnUrlOpener("/usr/bin/python3 " + kSourceDir + "/browser.py", sUrl);
  });
}

std::string sReadFile(const std::string& sPath) {
  std::ifstream in(sPath);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Binding port 0 makes the kernel pick a port, which getsockname reports. The socket is closed
// before returning, so the port is only known to be free at that moment. The result is 0 when
// socket, bind or getsockname fails.
int nFreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int nPort = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    nPort = ntohs(a.sin_port);
  close(fd);
  return nPort;
}

}  // namespace NOAuthTest
