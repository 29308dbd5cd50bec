#include "tests/support/webpeers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "foundation/hash.h"
#include "foundation/textutil.h"
#include "tests/support/tlspeers.h"

extern char** environ;

namespace NTestSupport {

namespace {

std::string ReplaceAll(std::string s, const std::string& sFrom, const std::string& sTo) {
  for (std::size_t n = s.find(sFrom); n != std::string::npos; n = s.find(sFrom, n + sTo.size()))
    s.replace(n, sFrom.size(), sTo);
  return s;
}

bool Exited(pid_t pid) {
  int nStatus = 0;
  return waitpid(pid, &nStatus, WNOHANG) == pid;
}

}  // namespace

CWebServer::~CWebServer() { Stop(); }

bool CWebServer::bStart(const std::string& sFolder, const std::string& sConfig, int nPorts,
                        std::string& sError) {
  for (int nTry = 0; nTry < 3; ++nTry)
    if (bStartOnce(sFolder, sConfig, nPorts, sError)) return true;
  return false;
}

bool CWebServer::bStartOnce(const std::string& sFolder, const std::string& sConfig, int nPorts,
                            std::string& sError) {
  std::string sText = ReplaceAll(sConfig, "{DIR}", sFolder);
  m_aPorts.clear();
  for (int i = 0; i < nPorts; ++i) {
    m_aPorts.push_back(nFreeLoopbackPort());
    sText = ReplaceAll(sText, "{PORT" + std::to_string(i) + "}", std::to_string(m_aPorts.back()));
  }
  const std::string sConf = sFolder + "/" + pszConfName();
  if (!bWriteFile(sConf, sText)) {
    sError = "cannot write " + sConf;
    return false;
  }
  const std::string sOut = sFolder + "/server.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> aArgs = aCommand(sFolder, sConf);
  std::vector<char*> argv;
  for (std::string& s : aArgs) argv.push_back(s.data());
  argv.push_back(nullptr);
  // A process group of its own: Apache's prefork parent ends its workers
  // by signalling its whole group, which would otherwise be the test's.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = posix_spawnp(&m_pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    m_pid = -1;
    sError = std::string(argv[0]) + " cannot be started";
    return false;
  }
  for (int nPort : m_aPorts) {
    bool bUp = false;
    for (int i = 0; i < 100 && !bUp; ++i) {
      if (Exited(m_pid)) break;
      bUp = bWaitForPort(nPort, 100);
    }
    if (!bUp) {
      sError =
          std::string(argv[0]) + " does not listen: " + sReadFile(sOut) + sReadFile(sFolder + "/error.log");
      Stop();
      return false;
    }
  }
  return true;
}

void CWebServer::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int nStatus = 0;
  for (int i = 0; i < 500; ++i) {
    if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
      m_pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(m_pid, SIGKILL);
  waitpid(m_pid, &nStatus, 0);
  m_pid = -1;
}

std::vector<std::string> CApache::aCommand(const std::string& sFolder, const std::string& sConfFile) const {
  return {"apache2", "-d", sFolder, "-f", sConfFile, "-DFOREGROUND"};
}

std::vector<std::string> CLighttpd::aCommand(const std::string&, const std::string& sConfFile) const {
  return {"lighttpd", "-D", "-f", sConfFile};
}

std::string sApacheBasics() {
  std::string s =
      "ServerRoot {DIR}\nServerName localhost\nPidFile {DIR}/apache.pid\nErrorLog {DIR}/error.log\n"
      "LogLevel warn\nDefaultRuntimeDir {DIR}\nMutex file:{DIR}\nTypesConfig /etc/mime.types\n"
      "StartServers 2\nMinSpareServers 1\nMaxSpareServers 4\nMaxRequestWorkers 16\n"
      "KeepAlive On\nTimeout 20\n";
  for (const char* pszModule :
       {"mpm_prefork", "authz_core", "authn_core", "authn_file", "auth_basic", "auth_digest", "authz_user",
        "alias", "cgi", "headers", "env", "mime", "setenvif", "socache_shmcb", "ssl"}) {
    s += "LoadModule " + std::string(pszModule) + "_module /usr/lib/apache2/modules/mod_" + pszModule +
         ".so\n";
  }
  if (geteuid() == 0) s += "User www-data\nGroup www-data\n";
  s += "DocumentRoot {DIR}/www\nScriptAlias /cgi/ {DIR}/cgi/\n"
       "<Directory {DIR}/cgi>\n  CGIPassAuth On\n</Directory>\n";
  return s;
}

std::string sEchoCgi() {
  return R"PY(#!/usr/bin/python3
import os, sys, urllib.parse
q = urllib.parse.parse_qs(os.environ.get("QUERY_STRING", ""), keep_blank_values=True)
body = sys.stdin.buffer.read(int(os.environ.get("CONTENT_LENGTH") or 0))
head = []
status = q.get("status", ["200"])[0]
token = q.get("bearer", [None])[0]
if token is not None and os.environ.get("HTTP_AUTHORIZATION", "") != "Bearer " + token:
    status = "401"
    head.append('WWW-Authenticate: Bearer realm="api", error="invalid_token", error_description="the token is unknown"')
head.insert(0, "Status: " + status)
for loc in q.get("location", []):
    head.append("Location: " + loc)
for c in q.get("cookie", []):
    head.append("Set-Cookie: " + c)
head.append("Content-Type: text/plain")
if "size" in q:
    out = b"x" * int(q["size"][0])
else:
    lines = ["METHOD " + os.environ.get("REQUEST_METHOD", ""), "TARGET " + os.environ.get("REQUEST_URI", "")]
    for k in sorted(os.environ):
        if k.startswith("HTTP_"):
            lines.append("HEADER " + k[5:].replace("_", "-").lower() + ": " + os.environ[k])
    if os.environ.get("CONTENT_TYPE"):
        lines.append("HEADER content-type: " + os.environ["CONTENT_TYPE"])
    lines.append("BODY %d" % len(body))
    out = ("\n".join(lines) + "\n").encode() + body
sys.stdout.buffer.write(("\r\n".join(head) + "\r\n\r\n").encode() + out)
)PY";
}

void OpenFolderToWorkers(const std::string& sFolder) {
  // Workers of a server started as root run unprivileged: they must reach
  // the CGI, the documents and the password files.
  chmod(sFolder.c_str(), 0755);
}

bool bWriteProgram(const std::string& sPath, const std::string& sContent) {
  return bWriteFile(sPath, sContent) && chmod(sPath.c_str(), 0755) == 0;
}

bool bWriteBasicUsers(const std::string& sPath,
                      const std::vector<std::pair<std::string, std::string>>& aUsers) {
  std::string s;
  for (const auto& [sUser, sPassword] : aUsers) {
    CHashGen::CHashSHA1 sha1;
    const std::uint8_t* p = sha1.pComputeDigest(sPassword.data(), sPassword.size());
    s += sUser + ":{SHA}" + NText::Base64Encode(p, sha1.nDigestSize()) + "\n";
  }
  return bWriteFile(sPath, s) && chmod(sPath.c_str(), 0644) == 0;
}

bool bWriteDigestUsers(const std::string& sPath, const std::string& sRealm,
                       const std::vector<std::pair<std::string, std::string>>& aUsers) {
  std::string s;
  for (const auto& [sUser, sPassword] : aUsers)
    s += sUser + ":" + sRealm + ":" +
         CHashGen::DigestHex(CHashGen::kHashMD5, sUser + ":" + sRealm + ":" + sPassword) + "\n";
  return bWriteFile(sPath, s) && chmod(sPath.c_str(), 0644) == 0;
}

// ---- The relay -------------------------------------------------------------

CRewritingRelay::CRewritingRelay(int nTarget, FnRewrite fnRewrite)
    : m_nTarget(nTarget), m_fnRewrite(std::move(fnRewrite)) {
  m_fdListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  if (m_fdListen >= 0 && bind(m_fdListen, reinterpret_cast<sockaddr*>(&a), n) == 0 &&
      listen(m_fdListen, 16) == 0 && getsockname(m_fdListen, reinterpret_cast<sockaddr*>(&a), &n) == 0)
    m_nPort = ntohs(a.sin_port);
  m_thread = std::thread([this] { Run(); });
}

CRewritingRelay::~CRewritingRelay() {
  m_bStop = true;
  m_thread.join();
  if (m_fdListen >= 0) close(m_fdListen);
}

namespace {

int ConnectLoopback(int nPort) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(nPort));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool SendAll(int fd, const std::string& s) {
  std::size_t nDone = 0;
  while (nDone < s.size()) {
    ssize_t n = send(fd, s.data() + nDone, s.size() - nDone, MSG_NOSIGNAL);
    if (n <= 0) return false;
    nDone += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// One connection at a time, which is all a test's client opens.
void CRewritingRelay::Run() {
  while (!m_bStop) {
    pollfd p{m_fdListen, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fdClient = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fdClient < 0) continue;
    int fdServer = ConnectLoopback(m_nTarget);
    bool bOpen = fdServer >= 0;
    while (bOpen && !m_bStop) {
      pollfd a[2] = {{fdClient, POLLIN, 0}, {fdServer, POLLIN, 0}};
      if (poll(a, 2, 50) <= 0) continue;
      char buf[65536];
      if (a[0].revents) {
        ssize_t n = recv(fdClient, buf, sizeof buf, 0);
        bOpen = n > 0 && SendAll(fdServer, std::string(buf, static_cast<std::size_t>(n)));
      }
      if (bOpen && a[1].revents) {
        ssize_t n = recv(fdServer, buf, sizeof buf, 0);
        bOpen = n > 0 && SendAll(fdClient, m_fnRewrite(std::string(buf, static_cast<std::size_t>(n))));
      }
    }
    if (fdServer >= 0) close(fdServer);
    close(fdClient);
  }
}

}  // namespace NTestSupport
