#include "tests/support/tlspeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace NTestSupport {

namespace {

// Polls waitpid every 5 ms until the deadline. A child still running then is killed and reaped, so
// no zombie stays, and false tells the caller the wait timed out.
bool bWaitChild(pid_t pid, int nTimeoutMs, int& nStatus) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &nStatus, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &nStatus, 0);
  return false;
}

}  // namespace

CTempFolder::CTempFolder() {
  const char* pszBase = std::getenv("TMPDIR");
  std::string sTemplate = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/wsnet.XXXXXX";
  // mkdtemp fills in the XXXXXX in place; on failure m_sPath stays empty and the destructor
  // removes nothing.
  if (mkdtemp(sTemplate.data())) m_sPath = sTemplate;
}

CTempFolder::~CTempFolder() {
  std::error_code ec;
  // The error_code overload reports a failed removal in ec instead of throwing from a destructor.
  if (!m_sPath.empty()) std::filesystem::remove_all(m_sPath, ec);
}

bool bRunProgram(const std::vector<std::string>& aArgv, std::string* psOutput, int nTimeoutMs) {
  CTempFolder tmp;
  // The output file lives in its own temporary folder, which is removed when bRunProgram returns,
  // after sReadFile has copied it.
  std::string sOut = tmp / "out";
  pid_t pid = nSpawnServer(aArgv, sOut);
  if (pid < 0) return false;
  int nStatus = 0;
  bool bDone = bWaitChild(pid, nTimeoutMs, nStatus);
  if (psOutput) *psOutput = sReadFile(sOut);
  return bDone && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

bool bWriteFile(const std::string& sPath, const std::string& sContent) {
  std::ofstream f(sPath, std::ios::binary | std::ios::trunc);
  f << sContent;
  return static_cast<bool>(f);
}

std::string sReadFile(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Binding port 0 lets the kernel choose. The socket is closed at once, so another process can take
// the port before the caller binds it. Returns 0 on any failure.
int nFreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int nPort = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), n) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
    nPort = ntohs(a.sin_port);
  }
  if (fd >= 0) close(fd);
  return nPort;
}

bool bWaitForPort(int nPort, int nTimeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(nPort));
    bool bOk = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (bOk) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Unlike nFreeLoopbackPort, the socket stays open and listening with a backlog of 16, so the port
// cannot be taken by another process; the caller owns the descriptor.
int nListenLoopback(int& nPort) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), n) == 0 && listen(fd, 16) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0) {
    nPort = ntohs(a.sin_port);
    return fd;
  }
  if (fd >= 0) close(fd);
  return -1;
}

int nConnectLoopback(int nPort) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(nPort));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool bSendAll(int fd, const std::string& s) {
  std::size_t nDone = 0;
  while (nDone < s.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; a short send
    // continues from nDone.
    ssize_t n = send(fd, s.data() + nDone, s.size() - nDone, MSG_NOSIGNAL);
    if (n <= 0) return false;
    nDone += static_cast<std::size_t>(n);
  }
  return true;
}

std::string sReplaceAll(std::string s, const std::string& sFrom, const std::string& sTo) {
  // The search resumes after the inserted text, so an sTo that contains sFrom is not replaced
  // again: "a" to "aa" in "aa" gives "aaaa".
  for (std::size_t n = s.find(sFrom); n != std::string::npos; n = s.find(sFrom, n + sTo.size()))
    s.replace(n, sFrom.size(), sTo);
  return s;
}

std::string sWithFreePorts(std::string sText, int nPorts, std::vector<int>& aPorts) {
  aPorts.clear();
  for (int i = 0; i < nPorts; ++i) {
    aPorts.push_back(nFreeLoopbackPort());
    // With nPorts 2, "{PORT0}" and "{PORT1}" are replaced and aPorts holds the two ports in that
    // order; the ports were only found free, not reserved.
    sText = sReplaceAll(sText, "{PORT" + std::to_string(i) + "}", std::to_string(aPorts.back()));
  }
  return sText;
}

pid_t nSpawnServer(const std::vector<std::string>& aArgv, const std::string& sOutputFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, sOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // Standard error becomes a copy of standard output, so both go to sOutputFile, which is created
  // or truncated with mode 0600.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A process group of its own: Apache's prefork parent ends its workers
  // by signalling its whole group, which would otherwise be the test's.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<char*> argv;
  for (const std::string& s : aArgv) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH for argv[0], so bare names such as "openssl" and "nginx" work.
  int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void StopServer(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int nStatus = 0;
  // The result is not needed: bWaitChild has reaped the process either way, so setting pid to -1
  // holds.
  bWaitChild(pid, 5000, nStatus);
  pid = -1;
}

}  // namespace NTestSupport
