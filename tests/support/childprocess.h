// A server started by a test: a child process that prints "PORT <n>" on its
// first line of standard output. Stopped by process id when the object dies.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace NTestSupport {

class CChildServer {
 public:
  CChildServer() = default;
  ~CChildServer();
  CChildServer(const CChildServer&) = delete;
  CChildServer& operator=(const CChildServer&) = delete;

  // Starts argv[0] with the arguments and waits (bounded) for its PORT line.
  bool bStart(const std::vector<std::string>& aArgv,
              std::chrono::milliseconds waitFor = std::chrono::seconds(20));
  void Stop();
  int nPort() const { return m_nPort; }
  pid_t nPid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_fdOut = -1;
  int m_nPort = 0;
};

// Debian's interpreter, which has the lxml and cryptography modules.
inline const char* PythonPath() { return "/usr/bin/python3"; }

}  // namespace NTestSupport
