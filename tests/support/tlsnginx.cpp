// nginx as a test peer: one process in the foreground (no master, no
// daemon), every path inside the test's folder.
#include "tests/support/tlspeers.h"

namespace NTestSupport {

namespace {

// The whole nginx.conf: one foreground worker, with the pid file, the error log and every temp
// path under sDir, so nothing is written outside the test's folder. sServers goes inside the http
// block.
std::string sConfig(const std::string& sDir, const std::string& sServers) {
  return "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + sDir + "/nginx.pid;\nerror_log " +
         sDir +
         "/error.log warn;\nevents { worker_connections 512; }\nhttp {\n  access_log off;\n"
         "  client_body_temp_path " +
         sDir + "/tmp_body;\n  proxy_temp_path " + sDir +
         "/tmp_proxy;\n"
         "  fastcgi_temp_path " +
         sDir + "/tmp_fcgi;\n  uwsgi_temp_path " + sDir +
         "/tmp_uwsgi;\n"
         "  scgi_temp_path " +
         sDir + "/tmp_scgi;\n  keepalive_requests 10000;\n  default_type application/octet-stream;\n" +
         sServers + "\n}\n";
}

}  // namespace

CNginx::~CNginx() { Stop(); }

bool CNginx::bStart(const std::string& sFolder, const std::string& sServerBlocks, int nPorts,
                    std::string& sError) {
  // {DIR} is replaced before the ports are chosen, and m_aPorts receives one free port for each of
  // {PORT0} to {PORT<nPorts-1>}.
  std::string sServers = sWithFreePorts(sReplaceAll(sServerBlocks, "{DIR}", sFolder), nPorts, m_aPorts);
  std::string sConf = sFolder + "/nginx.conf";
  if (!bWriteFile(sConf, sConfig(sFolder, sServers))) {
    sError = "cannot write " + sConf;
    return false;
  }
  std::string sLog = sFolder + "/nginx.out";
  // -p sets the prefix for relative paths and -e the error log used before the configuration is
  // read; nginx's own output goes to nginx.out.
  m_pid = nSpawnServer({"nginx", "-p", sFolder, "-c", sConf, "-e", sFolder + "/error.log"}, sLog);
  if (m_pid < 0) {
    sError = "nginx cannot be started";
    return false;
  }
  // Ready only when every chosen port accepts. On a timeout the error carries both logs and the
  // process is stopped.
  for (int nPort : m_aPorts) {
    if (!bWaitForPort(nPort, 5000)) {
      sError = "nginx does not listen: " + sReadFile(sLog) + sReadFile(sFolder + "/error.log");
      Stop();
      return false;
    }
  }
  return true;
}

void CNginx::Stop() { StopServer(m_pid); }

}  // namespace NTestSupport
