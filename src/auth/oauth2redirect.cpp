/*
 * Listens on the loopback interface for the browser's OAuth redirect and hands each request to the
 * flow waiting for its state. A lease either opens a private listener or joins the listener of a
 * fixed port, which is kept in a table keyed by port under g_tableMutex. Callers open, then
 * Register a state, then call nWait. A waiting flow that finds no accept in progress polls the
 * sockets for every flow, files the request in the queue for its state and wakes the others
 * through cv. The destructor drops the lease's queue, and the last user of a fixed port removes it
 * from the table.
 */
#include "auth/oauth2redirect.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "auth/oauth2page.h"
#include "net/socketlistening.h"

namespace NWWW {

// One listener, shared by every lease on its port. mutex guards bAccepting, mapWaiting and nUsers,
// and cv is notified whenever an accept turn ends.
struct SRedirectListener {
  std::uint32_t nPort = 0;
  std::uint32_t nFixedPort = 0;  // the table's key; 0 for a private listener
  NNetDialogue::CSocketListening v4;
  std::unique_ptr<NNetDialogue::CSocketListening> pV6;
  std::mutex mutex;
  std::condition_variable cv;
  // True while one flow polls the sockets with mutex released. Other flows then wait on cv instead
  // of accepting too.
  bool bAccepting = false;
  std::map<std::string, std::deque<SRedirectArrival>> mapWaiting;  // by state
  // The number of leases holding this listener. For a fixed port it changes only while both
  // g_tableMutex and mutex are held, and the table entry is erased when it reaches 0.
  int nUsers = 0;
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSlice = std::chrono::milliseconds(100);
constexpr std::uint32_t kReadLimitMs = 10000;  // one browser request, once connected

std::mutex g_tableMutex;
std::map<std::uint32_t, std::shared_ptr<SRedirectListener>> g_shared;

std::string SocketText(const NNetDialogue::CSocketBase& s) {
  const NNetDialogue::SSocketError& e = s.stGetError();
  return e.sSystemText.empty() ? e.sText : e.sSystemText;
}

// Binds 127.0.0.1 (and ::1 on the same port for "localhost").
bool bOpenSockets(SRedirectListener& l, std::uint32_t nPort, bool bLocalhost, std::string& sError) {
  // With port 0 the system picks the IPv4 port, and ::1 must then bind that same number. If ::1
  // fails for another reason, new ports are tried, up to 8 attempts in all. Each attempt first
  // shuts down the previous IPv4 socket.
  for (int nTry = 0; nTry < 8; ++nTry) {
    l.v4.bGracefullShutdown();
    if (!l.v4.bCreateListening(nPort, NNetDialogue::kLoopbackIPv4)) return sError = SocketText(l.v4), false;
    l.nPort = l.v4.nGetPort();
    if (!bLocalhost) return true;
    l.pV6 = std::make_unique<NNetDialogue::CSocketListening>();
    if (l.pV6->bCreateListening(l.nPort, NNetDialogue::kLoopbackIPv6)) return true;
    const std::uint32_t nErr = l.pV6->stGetError().dwSystemError;
    l.pV6.reset();
    // No IPv6 on this machine: "localhost" can only reach 127.0.0.1.
    if (nErr == EADDRNOTAVAIL || nErr == EAFNOSUPPORT) return true;
    // Another program holds the port on ::1, where a browser may send the
    // code: another port for both, unless the port is the caller's.
    if (nPort != 0) return sError = SocketText(*l.pV6), false;
  }
  sError = SocketText(l.v4);
  return false;
}

// Reads one request on an accepted connection. 1 a request came, 0 the
// connection closed or stayed silent (ignored: browsers open spare
// connections), -1 the accept failed.
int nAcceptOne(NNetDialogue::CSocketListening& listening, Clock::time_point deadline, SRedirectArrival& a,
               std::string& sError) {
  auto pSocket = std::make_unique<NNetDialogue::CSocketAccept>();
  pSocket->SetIoTimeout(2000);
  if (!pSocket->bAccept(listening)) return sError = SocketText(*pSocket), -1;
  auto nLeft = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // The read timeout is the time left before the deadline, kept between 1 ms and kReadLimitMs. For
  // example, 3500 ms left gives 3500, a passed deadline gives 1, and a minute left gives 10000.
  pSocket->SetIoTimeout(static_cast<std::uint32_t>(std::clamp<long long>(nLeft, 1, kReadLimitMs)));
  NHTTP::CHTTPRequest request;
  std::string sBytes;
  pSocket->dwReceiveValue(sBytes, [&](const char* p, std::size_t n, std::size_t& nTotal, bool bClosed) {
    return request.nIsComplete(p, n, nTotal, bClosed);
  });
  if (sBytes.empty()) return 0;
  // A request that fails to parse still returns 1, with its error recorded for the waiting flow.
  a.dwParseError = request.nParse(sBytes);
  a.sParseError = request.sError();
  a.request = std::move(request);
  a.pSocket = std::move(pSocket);
  return 1;
}

void Answer(SRedirectArrival& a, int nStatus, const std::string& sHtml) {
  a.pSocket->dwSendValue(sPageAnswer(nStatus, sHtml));
  a.pSocket->bGracefullShutdown();
}

}  // namespace

// Builds a complete response with Content-Length taken from the page's byte count and Connection:
// close. Any status other than 200, 404 and 400 gets the reason text of 500.
std::string sPageAnswer(int nStatus, const std::string& sHtml) {
  const char* pszReason = nStatus == 200   ? "OK"
                          : nStatus == 404 ? "Not Found"
                          : nStatus == 400 ? "Bad Request"
                                           : "Internal Server Error";
  return "HTTP/1.1 " + std::to_string(nStatus) + " " + pszReason +
         "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(sHtml.size()) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + sHtml;
}

std::size_t CRedirectLease::nSharedListeners() {
  std::lock_guard<std::mutex> lock(g_tableMutex);
  return g_shared.size();
}

bool CRedirectLease::bOpen(std::uint32_t nFixedPort, bool bLocalhost, std::string& sError) {
  if (nFixedPort == 0) {
    auto p = std::make_shared<SRedirectListener>();
    if (!bOpenSockets(*p, 0, bLocalhost, sError)) return false;
    p->nUsers = 1;
    m_pListener = std::move(p);
    return true;
  }
  std::lock_guard<std::mutex> lock(g_tableMutex);
  // operator[] inserts an empty entry here. It is erased if opening fails, so the table never
  // keeps a null listener.
  auto& pShared = g_shared[nFixedPort];
  if (!pShared) {
    auto p = std::make_shared<SRedirectListener>();
    p->nFixedPort = nFixedPort;
    if (!bOpenSockets(*p, nFixedPort, bLocalhost, sError)) {
      g_shared.erase(nFixedPort);
      return false;
    }
    pShared = std::move(p);
  }
  std::lock_guard<std::mutex> lockListener(pShared->mutex);
  ++pShared->nUsers;
  m_pListener = pShared;
  return true;
}

CRedirectLease::~CRedirectLease() {
  if (!m_pListener) return;
  {
    std::lock_guard<std::mutex> lock(m_pListener->mutex);
    m_pListener->mapWaiting.erase(m_sState);
  }
  if (m_pListener->nFixedPort == 0) return;
  // The table lock is taken before the count drops. That way bOpen cannot hand out a listener
  // whose count has just reached 0.
  std::lock_guard<std::mutex> lock(g_tableMutex);
  bool bLast;
  {
    std::lock_guard<std::mutex> lockListener(m_pListener->mutex);
    bLast = --m_pListener->nUsers == 0;
  }
  if (bLast) g_shared.erase(m_pListener->nFixedPort);
}

std::uint32_t CRedirectLease::nPort() const { return m_pListener ? m_pListener->nPort : 0; }

void CRedirectLease::Register(const std::string& sState) {
  std::lock_guard<std::mutex> lock(m_pListener->mutex);
  m_sState = sState;
  m_pListener->mapWaiting[sState];
}

int CRedirectLease::nWait(Clock::time_point deadline, SRedirectArrival& out, std::string& sError) {
  SRedirectListener& l = *m_pListener;
  std::unique_lock<std::mutex> lock(l.mutex);
  for (;;) {
    // Checked again each round, because the flow that accepted may have filed this flow's request
    // while this one waited.
    std::deque<SRedirectArrival>& box = l.mapWaiting[m_sState];
    if (!box.empty()) {
      out = std::move(box.front());
      box.pop_front();
      return 1;
    }
    if (Clock::now() >= deadline) return 0;
    if (l.bAccepting) {
      l.cv.wait_until(lock, std::min(deadline, Clock::now() + kSlice));
      continue;
    }
    // This flow takes its turn at accepting, for every flow of the listener.
    l.bAccepting = true;
    lock.unlock();
    SRedirectArrival a;
    int nResult = 0;
    // Polls IPv4, then IPv6: 50 ms each when both exist, otherwise 100 ms on IPv4 alone. It stops
    // at the first socket that gives a result.
    for (NNetDialogue::CSocketListening* pSocket : {&l.v4, l.pV6.get()}) {
      if (!pSocket || nResult != 0) continue;
      const int nReady = pSocket->nWaitReadable(l.pV6 ? 50 : 100);
      if (nReady < 0) nResult = (sError = SocketText(*pSocket), -1);
      if (nReady > 0) nResult = nAcceptOne(*pSocket, deadline, a, sError);
    }
    // Only the redirect URI's path is ours; anything else (an icon) is not.
    if (nResult == 1 && a.dwParseError == 0 && a.request.sPath() != "/") {
      Answer(a, 404, sFailurePage("404"));
      nResult = 0;
    }
    lock.lock();
    l.bAccepting = false;
    if (nResult < 0) {
      l.cv.notify_all();
      return -1;
    }
    if (nResult == 1) {
      const std::string* pState = a.dwParseError == 0 ? a.request.pQueryValue("state") : nullptr;
      auto it = pState ? l.mapWaiting.find(*pState) : l.mapWaiting.end();
      if (it == l.mapWaiting.end() && l.mapWaiting.size() == 1) it = l.mapWaiting.begin();
      if (it != l.mapWaiting.end()) {
        it->second.push_back(std::move(a));
      } else {
        // The lock is released while sending, so the socket does not block the other flows.
        lock.unlock();
        Answer(a, 400, sFailurePage(""));
        lock.lock();
      }
    }
    l.cv.notify_all();
  }
}

}  // namespace NWWW
