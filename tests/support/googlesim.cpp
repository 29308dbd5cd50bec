/*
 * Starts the Python simulator script as a CChildServer and talks to its control paths over
 * loopback HTTP. Each control call opens its own connection through sControl, which returns only
 * the response body. nCount picks one number out of the stats text, while Reset and sLastRequest
 * are plain control requests.
 */
#include "tests/support/googlesim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace NTestSupport {

CGoogleSim::CGoogleSim(const std::string& sScript, const std::string& sKey,
                       const std::vector<std::string>& aExtraArgs) {
  // Port 0 lets the script choose a free port and report it on its PORT line; a start that never
  // prints that line leaves nPort at 0.
  std::vector<std::string> aArgv = {PythonPath(), sScript, "--port", "0", "--key", sKey};
  aArgv.insert(aArgv.end(), aExtraArgs.begin(), aExtraArgs.end());
  m_server.bStart(aArgv);
}

// One HTTP/1.0 GET on a fresh connection, read until the simulator closes
// it (at most five seconds); the body, or "" on failure.
std::string CGoogleSim::sControl(const std::string& sPath) const {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return {};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(m_server.nPort()));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string sAnswer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string sRequest = "GET " + sPath + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (send(fd, sRequest.data(), sRequest.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(sRequest.size())) {
      char buf[4096];
      pollfd p{fd, POLLIN, 0};
      while (poll(&p, 1, 5000) > 0) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        sAnswer.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  close(fd);
  // The body begins after the first blank line; an answer without one, including no answer at all,
  // gives "".
  std::size_t nBody = sAnswer.find("\r\n\r\n");
  return nBody == std::string::npos ? std::string() : sAnswer.substr(nBody + 4);
}

int CGoogleSim::nCount(const std::string& sKind) const {
  std::string s = sControl("/_sim/stats");
  std::size_t n = s.find("\"" + sKind + "\": ");
  if (n == std::string::npos) return -1;
  // Skips the quote, the name, the quote, the colon and the space: for "total" the number starts 9
  // bytes after the match.
  return std::atoi(s.c_str() + n + sKind.size() + 4);
}

std::string CGoogleSim::sLastRequest() const { return sControl("/_sim/last"); }

void CGoogleSim::Reset() const { sControl("/_sim/reset"); }

}  // namespace NTestSupport
