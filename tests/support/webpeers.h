// Real web servers for the HTTP transport and client tests: Apache httpd and
// lighttpd run in the foreground from configuration files written into a
// temporary folder, on free ports of 127.0.0.1, stopped by process id. Also
// an echo CGI that answers with what the server received, password files,
// and a relay that rewrites the server's answers on their way back.
//
//   CTempFolder dir;
//   CApache apache;
//   apache.bStart(dir.sPath(), sApacheBasics() + "Listen 127.0.0.1:{PORT0}\n<VirtualHost ...>", 1, sError);
//   ... http://127.0.0.1:<apache.nPort(0)>/...
#pragma once
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace NTestSupport {

// A server process from a configuration text in which "{DIR}" stands for
// the folder and "{PORT<n>}" for the n-th free port chosen. Started again on
// fresh ports (three tries) when one of them was taken meanwhile.
class CWebServer {
 public:
  CWebServer() = default;
  virtual ~CWebServer();
  CWebServer(const CWebServer&) = delete;
  CWebServer& operator=(const CWebServer&) = delete;

  bool bStart(const std::string& sFolder, const std::string& sConfig, int nPorts, std::string& sError);
  void Stop();
  int nPort(int i) const { return m_aPorts.at(static_cast<std::size_t>(i)); }
  pid_t nPid() const { return m_pid; }

 protected:
  // The program's arguments for the configuration file written.
  virtual std::vector<std::string> aCommand(const std::string& sFolder,
                                            const std::string& sConfFile) const = 0;
  virtual const char* pszConfName() const = 0;

 private:
  bool bStartOnce(const std::string& sFolder, const std::string& sConfig, int nPorts, std::string& sError);
  pid_t m_pid = -1;
  std::vector<int> m_aPorts;
};

// apache2 -f <conf> -DFOREGROUND, modules from the Debian module folder.
class CApache : public CWebServer {
 protected:
  std::vector<std::string> aCommand(const std::string& sFolder, const std::string& sConfFile) const override;
  const char* pszConfName() const override { return "apache.conf"; }
};

// The part of an Apache configuration every test server needs: process
// files in {DIR}, the modules for authentication, CGI, redirects, headers
// and TLS, prefork workers, the echo CGI under /cgi/ (see sEchoCgi).
std::string sApacheBasics();

// lighttpd -D -f <conf>.
class CLighttpd : public CWebServer {
 protected:
  std::vector<std::string> aCommand(const std::string& sFolder, const std::string& sConfFile) const override;
  const char* pszConfName() const override { return "lighttpd.conf"; }
};

// A CGI program (Python) that answers 200 with a text/plain body of lines
// "METHOD <m>", "TARGET <request-target>", "HEADER <lower-case name>: <value>"
// for every request header (Authorization included), "BODY <n>", then the
// request body. Query parameters shape the answer: status=<code>,
// location=<url>, cookie=<Set-Cookie value> (repeatable), bearer=<token>
// (401 with a Bearer challenge unless "Authorization: Bearer <token>"
// came), size=<n> (a body of n bytes of "x" instead).
std::string sEchoCgi();
// Writes a file (mode 0755 for programs) and makes sFolder readable by the
// unprivileged user a server started as root runs its workers as.
bool bWriteProgram(const std::string& sPath, const std::string& sContent);
void OpenFolderToWorkers(const std::string& sFolder);

// Password files: htpasswd with "{SHA}" entries, htdigest entries.
bool bWriteBasicUsers(const std::string& sPath,
                      const std::vector<std::pair<std::string, std::string>>& aUsers);
bool bWriteDigestUsers(const std::string& sPath, const std::string& sRealm,
                       const std::vector<std::pair<std::string, std::string>>& aUsers);

// Forwards connections from a port of its own to 127.0.0.1:nTarget; the
// server's bytes pass through fnRewrite (each read, as it comes) on their
// way back. One thread per relay, stopped with the object.
class CRewritingRelay {
 public:
  using FnRewrite = std::function<std::string(std::string)>;
  CRewritingRelay(int nTarget, FnRewrite fnRewrite);
  ~CRewritingRelay();
  CRewritingRelay(const CRewritingRelay&) = delete;
  CRewritingRelay& operator=(const CRewritingRelay&) = delete;
  int nPort() const { return m_nPort; }

 private:
  void Run();
  int m_nTarget;
  FnRewrite m_fnRewrite;
  int m_fdListen = -1;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};

}  // namespace NTestSupport
