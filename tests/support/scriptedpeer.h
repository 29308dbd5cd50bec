// A server of our own for faults that real servers do not make on demand:
// it accepts on a free port of 127.0.0.1, reads each request (head and
// Content-Length body), records it, and lets the test's handler answer with
// any bytes, then close, reset, stall or keep the connection. One thread,
// one connection at a time; stopped with the object.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NTestSupport {

class CScriptedPeer {
 public:
  enum class EAfter { kKeep, kClose, kReset, kStall };
  // Called for each request with the connection's socket (to send on), the
  // connection's number (0 for the first) and the request's bytes.
  using FnHandler = std::function<EAfter(int fd, int nConnection, const std::string& sRequest)>;

  explicit CScriptedPeer(FnHandler fnHandler);
  ~CScriptedPeer();
  CScriptedPeer(const CScriptedPeer&) = delete;
  CScriptedPeer& operator=(const CScriptedPeer&) = delete;

  int nPort() const { return m_nPort; }
  std::vector<std::string> aRequests() const;
  int nConnections() const { return m_nConnections; }

  // Sends all bytes (false once the client has gone).
  static bool bSend(int fd, const std::string& s);

 private:
  void Run();
  bool bReadRequest(int fd, std::string& sBuffer, std::string& sRequest);
  FnHandler m_fnHandler;
  int m_fdListen = -1;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::atomic<int> m_nConnections{0};
  mutable std::mutex m_mutex;
  std::vector<std::string> m_aRequests;
  std::thread m_thread;
};

}  // namespace NTestSupport
