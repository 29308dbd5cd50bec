// An outgoing TCP connection, optionally carrying a TLS channel. Connects to
// the first address the name resolves to (no fallback to later addresses).
#pragma once
#include <sys/socket.h>

#include <cstdint>
#include <string>

#include "net/socketbase.h"

struct addrinfo;

namespace NNetDialogue {

class CSocketConnect : public CSocketBase {
 public:
  CSocketConnect() = default;
  ~CSocketConnect() override;

  const char* pszGetHost() const override { return m_sHost.c_str(); }
  std::uint32_t nGetPort() const override { return m_nPort; }
  bool bReconnect() override;
  void GetAddressText(std::string& sOut) const override;
  // TLS close notification or shutdown of both directions, bounded drain of
  // the input, then close. A peer that reset the connection still counts.
  bool bGracefullShutdown() override;

  // Resolves sHost, connects within the connect time-out and, with a TLS
  // channel attached, runs its handshake (kErrHandshake on failure, with the
  // handshake status as system error number). Succeeds at once when already
  // connected (a channel attached to a connection that is up runs its
  // handshake through CTLSChannel::nHandshake).
  virtual bool bConnecter(const char* pszHost, std::uint32_t nPort);

  void SetConnectTimeout(std::uint32_t nMs) { m_nConnectTimeoutMs = nMs; }
  std::uint64_t nGetTraceId() const { return m_nTraceId; }

 private:
  bool _bResolve();
  bool _bConnectFirst();
  bool _bHandshake();
  void FreeAddresses();

  std::uint32_t m_nConnectTimeoutMs = 100000;
  std::string m_sHost;
  std::uint32_t m_nPort = 0;
  std::uint64_t m_nTraceId = 0;
  addrinfo* m_pAddresses = nullptr;
  sockaddr_storage m_peer{};
};

}  // namespace NNetDialogue
