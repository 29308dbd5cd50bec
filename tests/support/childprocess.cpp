/*
 * Runs a server program as a child whose standard output is a pipe back to this object, and learns
 * its port from the first line the child prints. bStart spawns the child and reads that line
 * within a deadline. Stop ends the process and closes the pipe, and the destructor calls Stop, so
 * the object owns both the process and the descriptor.
 */
#include "tests/support/childprocess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace NTestSupport {

CChildServer::~CChildServer() { Stop(); }

bool CChildServer::bStart(const std::vector<std::string>& aArgv, std::chrono::milliseconds waitFor) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const std::string& s : aArgv) argv.push_back(const_cast<char*>(s.c_str()));
  argv.push_back(nullptr);
  // posix_spawn does not search PATH, so argv[0] must be a path to the program; the child's
  // standard output is the pipe's write end.
  int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its copy of the write end, so read returns 0 once the child closes its output
  // or exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    m_pid = -1;
    return false;
  }
  m_fdOut = fds[0];

  // Read the first line within the time allowed.
  std::string sLine;
  auto deadline = std::chrono::steady_clock::now() + waitFor;
  while (sLine.find('\n') == std::string::npos) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{m_fdOut, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buf[256];
    ssize_t n = read(m_fdOut, buf, sizeof buf);
    if (n <= 0) break;
    sLine.append(buf, static_cast<std::size_t>(n));
  }
  if (sLine.rfind("PORT ", 0) != 0) {
    Stop();
    return false;
  }
  // The digits after the five-byte prefix: "PORT 8123\n" gives 8123. Bytes read past the first
  // line are not kept.
  m_nPort = std::atoi(sLine.c_str() + 5);
  return m_nPort > 0;
}

void CChildServer::Stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    // Up to 50 checks 100 ms apart, about five seconds, before SIGKILL and a blocking wait.
    for (int i = 0; i < 50; ++i) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        break;
      }
      usleep(100 * 1000);
    }
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
    }
  }
  if (m_fdOut >= 0) close(m_fdOut);
  m_fdOut = -1;
}

}  // namespace NTestSupport
