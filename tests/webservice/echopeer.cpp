#include "tests/webservice/echopeer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "crypto/certstore.h"
#include "tests/support/tlspeers.h"

namespace NWebServiceTest {
namespace {

class CLighttpd {
 public:
  ~CLighttpd() { Stop(); }
  bool bStart(std::string& sError) {
    if (!NTestSupport::bMakeTestCertificates(m_dir.sPath(), sError)) return false;
    std::string sWww = m_dir / "www";
    if (mkdir(sWww.c_str(), 0700) != 0) return sError = "cannot make " + sWww, false;
    std::string sScript =
        NTestSupport::sReadFile(std::string(WS_SOURCE_DIR) + "/tests/webservice/echo_cgi.py");
    if (!NTestSupport::bWriteFile(sWww + "/echo.py", sScript)) return sError = "cannot write the CGI", false;
    m_peer.nPlainPort = NTestSupport::nFreeLoopbackPort();
    m_peer.nTlsPort = NTestSupport::nFreeLoopbackPort();
    m_peer.sCaFile = m_dir / "ca.pem";
    m_peer.sFolder = m_dir.sPath();
    std::string sConf = "server.document-root = \"" + sWww + "\"\n" + "server.bind = \"127.0.0.1\"\n" +
                        "server.port = " + std::to_string(m_peer.nPlainPort) + "\n" + "server.errorlog = \"" +
                        (m_dir / "error.log") + "\"\n" +
                        "server.modules = (\"mod_rewrite\", \"mod_cgi\", \"mod_openssl\")\n"
                        "url.rewrite-once = (\"^/(.*)$\" => \"/echo.py\")\n"
                        "cgi.assign = (\".py\" => \"/usr/bin/python3\")\n"
                        "$SERVER[\"socket\"] == \"127.0.0.1:" +
                        std::to_string(m_peer.nTlsPort) +
                        "\" {\n  ssl.engine = \"enable\"\n  ssl.pemfile = \"" + (m_dir / "server.pem") +
                        "\"\n  ssl.privkey = \"" + (m_dir / "server.key") + "\"\n}\n";
    std::string sConfFile = m_dir / "lighttpd.conf";
    if (!NTestSupport::bWriteFile(sConfFile, sConf)) return sError = "cannot write " + sConfFile, false;
    std::string sOut = m_dir / "lighttpd.out";
    m_pid = fork();
    if (m_pid == 0) {
      // The server goes with the test process, even when a crash skips the
      // static destructors, and holds none of its output pipes.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int fd = open(sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
      }
      execlp("lighttpd", "lighttpd", "-D", "-f", sConfFile.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (m_pid < 0) return sError = "lighttpd cannot be started", false;
    for (int nPort : {m_peer.nPlainPort, m_peer.nTlsPort})
      if (!NTestSupport::bWaitForPort(nPort, 5000))
        return sError = "lighttpd does not listen: " + NTestSupport::sReadFile(m_dir / "error.log"), false;
    return true;
  }
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int nStatus = 0;
    waitpid(m_pid, &nStatus, 0);
    m_pid = -1;
  }
  const SEchoPeer& Peer() const { return m_peer; }

 private:
  NTestSupport::CTempFolder m_dir;
  SEchoPeer m_peer;
  pid_t m_pid = -1;
};

}  // namespace

const SEchoPeer* pEchoPeer() {
  static std::string s_sError;
  static std::unique_ptr<CLighttpd> s_p = [] {
    auto p = std::make_unique<CLighttpd>();
    if (!p->bStart(s_sError)) return std::unique_ptr<CLighttpd>();
    // The TLS server's CA is trusted besides the system's, for this process.
    NCrypto::CCertStore::SetExtraCaFile(p->Peer().sCaFile);
    return p;
  }();
  if (!s_p) {
    ADD_FAILURE() << "echo peer: " << s_sError;
    return nullptr;
  }
  return &s_p->Peer();
}

bool bParseEcho(const std::string& sAnswer, SEchoed& out) {
  out = SEchoed();
  std::size_t nEnd = sAnswer.find("\r\n\r\n");
  if (nEnd == std::string::npos) return false;
  std::string_view sHead(sAnswer.data(), nEnd);
  out.sBody = sAnswer.substr(nEnd + 4);
  while (!sHead.empty()) {
    std::size_t n = sHead.find("\r\n");
    std::string_view sLine = sHead.substr(0, n);
    if (sLine.rfind("METHOD ", 0) == 0) out.sMethod = std::string(sLine.substr(7));
    if (sLine.rfind("TARGET ", 0) == 0) out.sTarget = std::string(sLine.substr(7));
    if (sLine.rfind("HEADER ", 0) == 0) out.sHeaders += std::string(sLine.substr(7)) + "\n";
    if (n == std::string_view::npos) break;
    sHead.remove_prefix(n + 2);
  }
  return true;
}

}  // namespace NWebServiceTest
