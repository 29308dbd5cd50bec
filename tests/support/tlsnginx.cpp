// nginx as a test peer: one process in the foreground (no master, no
// daemon), every path inside the test's folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/tlspeers.h"

extern char** environ;

namespace NTestSupport {

namespace {

std::string sReplaceAll(std::string s, const std::string& sFrom, const std::string& sTo) {
  for (std::size_t n = s.find(sFrom); n != std::string::npos; n = s.find(sFrom, n + sTo.size())) {
    s.replace(n, sFrom.size(), sTo);
  }
  return s;
}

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
  std::string sServers = sReplaceAll(sServerBlocks, "{DIR}", sFolder);
  m_aPorts.clear();
  for (int i = 0; i < nPorts; ++i) {
    m_aPorts.push_back(nFreeLoopbackPort());
    sServers = sReplaceAll(sServers, "{PORT" + std::to_string(i) + "}", std::to_string(m_aPorts.back()));
  }
  std::string sConf = sFolder + "/nginx.conf";
  if (!bWriteFile(sConf, sConfig(sFolder, sServers))) {
    sError = "cannot write " + sConf;
    return false;
  }
  std::string sLog = sFolder + "/nginx.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, sLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<std::string> aArgs = {"nginx", "-p", sFolder, "-c", sConf, "-e", sFolder + "/error.log"};
  std::vector<char*> argv;
  for (auto& s : aArgs) argv.push_back(s.data());
  argv.push_back(nullptr);
  int rc = posix_spawnp(&m_pid, "nginx", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    m_pid = -1;
    sError = "nginx cannot be started";
    return false;
  }
  for (int nPort : m_aPorts) {
    if (!bWaitForPort(nPort, 5000)) {
      sError = "nginx does not listen: " + sReadFile(sLog) + sReadFile(sFolder + "/error.log");
      Stop();
      return false;
    }
  }
  return true;
}

void CNginx::Stop() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGTERM);
  int nStatus = 0;
  for (int i = 0; i < 300; ++i) {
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

}  // namespace NTestSupport
