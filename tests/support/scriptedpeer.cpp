#include "tests/support/scriptedpeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>

namespace NTestSupport {

CScriptedPeer::CScriptedPeer(FnHandler fnHandler) : m_fnHandler(std::move(fnHandler)) {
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

CScriptedPeer::~CScriptedPeer() {
  m_bStop = true;
  m_thread.join();
  if (m_fdListen >= 0) close(m_fdListen);
}

std::vector<std::string> CScriptedPeer::aRequests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_aRequests;
}

bool CScriptedPeer::bSend(int fd, const std::string& s) {
  std::size_t nDone = 0;
  while (nDone < s.size()) {
    ssize_t n = send(fd, s.data() + nDone, s.size() - nDone, MSG_NOSIGNAL);
    if (n <= 0) return false;
    nDone += static_cast<std::size_t>(n);
  }
  return true;
}

// False when the client closed (or the peer is stopping) before a whole request.
bool CScriptedPeer::bReadRequest(int fd, std::string& sBuffer, std::string& sRequest) {
  for (;;) {
    std::size_t nHead = sBuffer.find("\r\n\r\n");
    if (nHead != std::string::npos) {
      std::size_t nLength = 0;
      std::size_t nAt = sBuffer.find("\r\nContent-Length:");
      if (nAt != std::string::npos && nAt < nHead)
        nLength = std::strtoul(sBuffer.c_str() + nAt + 17, nullptr, 10);
      if (sBuffer.size() >= nHead + 4 + nLength) {
        sRequest = sBuffer.substr(0, nHead + 4 + nLength);
        sBuffer.erase(0, sRequest.size());
        return true;
      }
    }
    if (m_bStop) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[16384];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    sBuffer.append(buf, static_cast<std::size_t>(n));
  }
}

void CScriptedPeer::Run() {
  while (!m_bStop) {
    pollfd p{m_fdListen, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int nConnection = m_nConnections++;
    // A client that stops reading must not hold the peer in a send forever.
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    std::string sBuffer, sRequest;
    EAfter eAfter = EAfter::kKeep;
    while (eAfter == EAfter::kKeep && bReadRequest(fd, sBuffer, sRequest)) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_aRequests.push_back(sRequest);
      }
      eAfter = m_fnHandler(fd, nConnection, sRequest);
    }
    if (eAfter == EAfter::kStall) {
      // Silence until the client gives up.
      char buf[4096];
      for (;;) {
        pollfd q{fd, POLLIN, 0};
        if (m_bStop) break;
        if (poll(&q, 1, 50) <= 0) continue;
        if (recv(fd, buf, sizeof buf, 0) <= 0) break;
      }
    }
    if (eAfter == EAfter::kReset) {
      linger l{1, 0};  // close sends a reset instead of an orderly end
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    close(fd);
  }
}

}  // namespace NTestSupport
