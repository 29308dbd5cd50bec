#include "tests/support/webpeers.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/hash.h"
#include "foundation/textutil.h"
#include "tests/support/tlspeers.h"

namespace NTestSupport {

namespace {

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
  std::string sText = sWithFreePorts(sReplaceAll(sConfig, "{DIR}", sFolder), nPorts, m_aPorts);
  const std::string sConf = sFolder + "/" + pszConfName();
  if (!bWriteFile(sConf, sText)) {
    sError = "cannot write " + sConf;
    return false;
  }
  const std::string sOut = sFolder + "/server.out";
  std::vector<std::string> aArgs = aCommand(sFolder, sConf);
  m_pid = nSpawnServer(aArgs, sOut);
  if (m_pid < 0) {
    sError = aArgs[0] + " cannot be started";
    return false;
  }
  for (int nPort : m_aPorts) {
    bool bUp = false;
    for (int i = 0; i < 100 && !bUp; ++i) {
      if (Exited(m_pid)) break;
      bUp = bWaitForPort(nPort, 100);
    }
    if (!bUp) {
      sError = aArgs[0] + " does not listen: " + sReadFile(sOut) + sReadFile(sFolder + "/error.log");
      Stop();
      return false;
    }
  }
  return true;
}

void CWebServer::Stop() { StopServer(m_pid); }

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
  m_fdListen = nListenLoopback(m_nPort);
  m_thread = std::thread([this] { Run(); });
}

CRewritingRelay::~CRewritingRelay() {
  m_bStop = true;
  m_thread.join();
  if (m_fdListen >= 0) close(m_fdListen);
}

// One connection at a time, which is all a test's client opens.
void CRewritingRelay::Run() {
  while (!m_bStop) {
    pollfd p{m_fdListen, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fdClient = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fdClient < 0) continue;
    int fdServer = nConnectLoopback(m_nTarget);
    bool bOpen = fdServer >= 0;
    while (bOpen && !m_bStop) {
      pollfd a[2] = {{fdClient, POLLIN, 0}, {fdServer, POLLIN, 0}};
      if (poll(a, 2, 50) <= 0) continue;
      char buf[65536];
      if (a[0].revents) {
        ssize_t n = recv(fdClient, buf, sizeof buf, 0);
        bOpen = n > 0 && bSendAll(fdServer, std::string(buf, static_cast<std::size_t>(n)));
      }
      if (bOpen && a[1].revents) {
        ssize_t n = recv(fdServer, buf, sizeof buf, 0);
        bOpen = n > 0 && bSendAll(fdClient, m_fnRewrite(std::string(buf, static_cast<std::size_t>(n))));
      }
    }
    if (fdServer >= 0) close(fdServer);
    close(fdClient);
  }
}

}  // namespace NTestSupport
