// Listeners for the browser's OAuth 2 redirect, on the loopback interface
// only (127.0.0.1, and ::1 too when the redirect URI says "localhost").
// A fixed port is shared process-wide: one table from port to listener under
// one lock; each flow registers the state it waits for and every redirect is
// handed to the flow whose state it carries. Without a fixed port a flow has
// a private listener on a port the system chooses.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "http/httprequest.h"
#include "net/socketaccept.h"

namespace NWWW {

// One redirect request as the browser sent it.
struct SRedirectArrival {
  std::unique_ptr<NNetDialogue::CSocketAccept> pSocket;
  NHTTP::CHTTPRequest request;
  std::uint32_t dwParseError = 0;  // 0: request parsed
  std::string sParseError;
};

struct SRedirectListener;

class CRedirectLease {
 public:
  CRedirectLease() = default;
  ~CRedirectLease();  // unregisters; the last user closes the listener
  CRedirectLease(const CRedirectLease&) = delete;
  CRedirectLease& operator=(const CRedirectLease&) = delete;

  // nFixedPort 0: a private listener. False with the socket's error text.
  bool bOpen(std::uint32_t nFixedPort, bool bLocalhost, std::string& sError);
  std::uint32_t nPort() const;
  // The state this flow waits for (one per lease).
  void Register(const std::string& sState);
  // Waits for this flow's redirect until the deadline: 1 arrived (out is
  // filled), 0 time-out, -1 the listener failed (sError). A redirect whose
  // state no flow waits for goes to the only flow waiting, which reports
  // it; with several flows it is answered with a failure page.
  int nWait(std::chrono::steady_clock::time_point deadline, SRedirectArrival& out, std::string& sError);

  // Test view: how many shared listeners are open.
  static std::size_t nSharedListeners();

 private:
  std::shared_ptr<SRedirectListener> m_pListener;
  std::string m_sState;
};

// The HTTP answer bytes of a result page (status 200 or 500, or 404/400 for
// requests that are not a redirect of ours).
std::string sPageAnswer(int nStatus, const std::string& sHtml);

}  // namespace NWWW
