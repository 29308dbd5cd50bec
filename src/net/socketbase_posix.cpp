// POSIX side of the sockets: non-blocking descriptors, poll() with a time-out
// in place of overlapped events, getaddrinfo for names.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/socketsystem.h"

namespace NNetDialogue::NSocketSystem {

// Ties the module's error numbers to the POSIX errno values, so a number stored from errno can be
// compared with these constants directly.
static_assert(kErrSocketExists == EALREADY && kErrBadHandle == EBADF && kErrNotConnected == ENOTCONN &&
              kErrTimedOut == ETIMEDOUT && kErrTooLarge == EMSGSIZE && kErrInvalid == EINVAL);

namespace {

// Fault injection for one seam call: nCountdown counts calls down to the one that fails, nErr is
// the errno that call reports.
struct SInjected {
  int nCountdown = 0;
  int nErr = 0;
};
// One entry per ESeamCall, thread-local so a test arming a failure in one thread leaves calls in
// other threads alone.
thread_local SInjected g_aInjected[3];

// True when the test seam fails this call.
bool bInjected(ESeamCall eCall, int& nErr) {
  SInjected& f = g_aInjected[static_cast<int>(eCall)];
  // A countdown of 0 or less is disarmed. Otherwise it fires once: with 2, the first call drops it
  // to 1 and passes, the second drops it to 0 and fails, and later calls pass.
  if (f.nCountdown <= 0 || --f.nCountdown > 0) return false;
  nErr = f.nErr;
  return true;
}

}  // namespace

// Arms the seam: a countdown of 1 fails the next call of that kind, 0 disarms it.
void FailForTesting(ESeamCall eCall, int nCountdown, int nErr) {
  g_aInjected[static_cast<int>(eCall)] = {nCountdown, nErr};
}

// Errors that mean the peer or the path is gone; any other errno is an ordinary failure.
bool bIsConnectionLost(int nErr) {
  switch (nErr) {
    case ECONNABORTED:
    case ENOTCONN:
    case ECONNRESET:
    case ENETDOWN:
    case EPIPE:
      return true;
    default:
      return false;
  }
}

bool bWouldBlock(int nErr) {
  // EINPROGRESS and EINTR are grouped with EAGAIN as "wait and try again", not as failures.
  return nErr == EAGAIN || nErr == EWOULDBLOCK || nErr == EINPROGRESS || nErr == EINTR;
}

std::string sErrorText(int nErr) {
  char buf[256];
  // GNU strerror_r returns the text, which may not be in buf.
  const char* psz = strerror_r(nErr, buf, sizeof buf);
  return psz ? psz : "";
}

TSocket hNewStreamSocket(int nFamily, int& nErr) {
  // Non-blocking and close-on-exec are set in the same call that creates the descriptor.
  int fd = ::socket(nFamily, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    nErr = errno;
    return kNoSocket;
  }
  // Requests leave in pieces; Nagle's delay would hold every piece after the
  // first until the peer acknowledges.
  int nOne = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof nOne);
  // A failed TCP_NODELAY is ignored; the socket is still returned.
  return fd;
}

bool bMakeNonBlocking(TSocket h, int& nErr) {
  int fd = static_cast<int>(h);
  // Reads the current flags first so that setting O_NONBLOCK keeps the others.
  int nFlags = ::fcntl(fd, F_GETFL);
  if (nFlags < 0 || ::fcntl(fd, F_SETFL, nFlags | O_NONBLOCK) < 0) {
    nErr = errno;
    return false;
  }
  return true;
}

bool bClose(TSocket h, int& nErr) {
  // EINTR counts as closed; the close is not retried.
  if (::close(static_cast<int>(h)) == 0 || errno == EINTR) return true;
  nErr = errno;
  return false;
}

int nWait(TSocket h, bool bForWrite, std::uint32_t nTimeoutMs, int& nErr) {
  pollfd pfd{static_cast<int>(h), static_cast<short>(bForWrite ? POLLOUT : POLLIN), 0};
  for (;;) {
    // poll takes an int, so a time-out above INT_MAX becomes -1 (no limit): 0xFFFFFFFF waits
    // forever. After EINTR poll restarts with the full time-out. Any event, an error or hang-up
    // included, returns 1.
    int n = ::poll(&pfd, 1, nTimeoutMs > 0x7fffffffu ? -1 : static_cast<int>(nTimeoutMs));
    if (n > 0) return 1;
    if (n == 0) return 0;
    if (errno != EINTR) {
      nErr = errno;
      return -1;
    }
  }
}

long nSendSome(TSocket h, const char* p, std::size_t n, int& nErr) {
  if (bInjected(ESeamCall::kSend, nErr)) return -1;
  ssize_t r;
  // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE. The
  // result can be smaller than n.
  do r = ::send(static_cast<int>(h), p, n, MSG_NOSIGNAL);
  while (r < 0 && errno == EINTR);
  if (r < 0) nErr = errno;
  return static_cast<long>(r);
}

long nRecvSome(TSocket h, char* p, std::size_t n, int& nErr) {
  if (bInjected(ESeamCall::kRecv, nErr)) return -1;
  ssize_t r;
  // A result of 0 means the peer closed; -1 sets nErr.
  do r = ::recv(static_cast<int>(h), p, n, 0);
  while (r < 0 && errno == EINTR);
  if (r < 0) nErr = errno;
  return static_cast<long>(r);
}

bool bShutdown(TSocket h, bool bBoth, int& nErr) {
  if (::shutdown(static_cast<int>(h), bBoth ? SHUT_RDWR : SHUT_WR) == 0) return true;
  nErr = errno;
  return false;
}

int nResolve(const char* pszHost, std::uint32_t nPort, addrinfo** ppList, std::string& sText) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  char szPort[16];
  // The port goes to getaddrinfo as decimal text. AF_UNSPEC lets the list hold IPv4 and IPv6
  // entries.
  std::snprintf(szPort, sizeof szPort, "%u", nPort);
  int n = ::getaddrinfo(pszHost, szPort, &hints, ppList);
  if (n != 0) {
    // The returned code is getaddrinfo's own, not an errno; only EAI_SYSTEM takes its text from
    // errno.
    sText = n == EAI_SYSTEM ? sErrorText(errno) : gai_strerror(n);
    *ppList = nullptr;
  }
  return n;
}

void FreeResolved(addrinfo* pList) {
  if (pList) ::freeaddrinfo(pList);
}

bool bConnect(TSocket h, const sockaddr* pAddr, socklen_t nLen, std::uint32_t nTimeoutMs, int& nErr) {
  int fd = static_cast<int>(h);
  if (bInjected(ESeamCall::kConnect, nErr)) return false;
  // A non-blocking connect normally answers EINPROGRESS. The socket then turns writable when the
  // attempt ends, and SO_ERROR gives its outcome.
  if (::connect(fd, pAddr, nLen) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) {
    nErr = errno;
    return false;
  }
  int nReady = nWait(h, true, nTimeoutMs, nErr);
  // A poll error keeps the errno nWait stored.
  if (nReady == 0) nErr = ETIMEDOUT;
  if (nReady <= 0) return false;
  int nSoErr = 0;
  socklen_t nSize = sizeof nSoErr;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &nSoErr, &nSize) < 0) nSoErr = errno;
  nErr = nSoErr;
  return nSoErr == 0;
}

std::string sAddressText(const sockaddr_storage& addr) {
  // Stays empty for families other than IPv4 and IPv6.
  char buf[INET6_ADDRSTRLEN] = "";
  if (addr.ss_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(addr).sin_addr, buf, sizeof buf);
  } else if (addr.ss_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(addr).sin6_addr, buf, sizeof buf);
  }
  return buf;
}

// Numeric addresses only, IPv4 tried first. The port is cut to 16 bits: 70000 becomes 4464.
bool bMakeAddress(const char* pszAddress, std::uint32_t nPort, sockaddr_storage& addr, socklen_t& nLen) {
  addr = sockaddr_storage{};
  auto& v4 = reinterpret_cast<sockaddr_in&>(addr);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(addr);
  if (::inet_pton(AF_INET, pszAddress, &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(nPort));
    nLen = sizeof v4;
    return true;
  }
  if (::inet_pton(AF_INET6, pszAddress, &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(nPort));
    nLen = sizeof v6;
    return true;
  }
  return false;
}

bool bBind(TSocket h, const sockaddr_storage& addr, socklen_t nLen, int& nErr) {
  int fd = static_cast<int>(h);
  int nOne = 1;
  // A fixed port must be reusable while old connections sit in TIME_WAIT.
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne);
  // IPV6_V6ONLY keeps an IPv6 bind from also claiming the IPv4 port. Both setsockopt results are
  // ignored.
  if (addr.ss_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &nOne, sizeof nOne);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), nLen) == 0) return true;
  nErr = errno;
  return false;
}

bool bListen(TSocket h, int& nErr) {
  if (::listen(static_cast<int>(h), SOMAXCONN) == 0) return true;
  nErr = errno;
  return false;
}

bool bLocalAddress(TSocket h, sockaddr_storage& addr, int& nErr) {
  socklen_t nLen = sizeof addr;
  if (::getsockname(static_cast<int>(h), reinterpret_cast<sockaddr*>(&addr), &nLen) == 0) return true;
  nErr = errno;
  return false;
}

std::uint32_t nPortOf(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  // 0 for a family that has no port.
  return 0;
}

TSocket hAccept(TSocket hListening, sockaddr_storage& peer, int& nErr) {
  socklen_t nLen = sizeof peer;
  int fd;
  // accept4 sets non-blocking and close-on-exec on the new descriptor. With no pending connection
  // it fails with EAGAIN, returned through nErr.
  do
    fd = ::accept4(static_cast<int>(hListening), reinterpret_cast<sockaddr*>(&peer), &nLen,
                   SOCK_NONBLOCK | SOCK_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    nErr = errno;
    return kNoSocket;
  }
  int nOne = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nOne, sizeof nOne);
  return fd;
}

}  // namespace NNetDialogue::NSocketSystem
