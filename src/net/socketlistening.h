// A listening TCP socket. Binds to the given local address, loopback by
// default (the browser redirect listener must not be reachable from other
// machines); port 0 lets the system choose a free port.
#pragma once
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "net/socketbase.h"

namespace NNetDialogue {

inline constexpr const char* kLoopbackIPv4 = "127.0.0.1";
inline constexpr const char* kLoopbackIPv6 = "::1";
inline constexpr const char* kAnyIPv4 = "0.0.0.0";

class CSocketListening : public CSocketBase {
 public:
  CSocketListening() = default;

  std::uint32_t nGetPort() const override { return m_nPort; }
  void GetAddressText(std::string& sOut) const override;
  bool bGracefullShutdown() override;  // closes

  // Binds to pszAddress (numeric IPv4 or IPv6 text) and nPort, then listens.
  // kErrCreate (EALREADY) when a socket exists, kErrBind, kErrBoundPort,
  // kErrListen.
  bool bCreateListening(std::uint32_t nPort, const char* pszAddress = kLoopbackIPv4);

 private:
  bool _bBind(std::uint32_t nPort, const char* pszAddress);

  sockaddr_storage m_local{};
  std::uint32_t m_nPort = 0;
};

}  // namespace NNetDialogue
