#include "net/socketconnect.h"

#include <netdb.h>

#include <algorithm>
#include <cstring>

#include "foundation/requestid.h"
#include "net/socketsystem.h"
#include "net/sockettrace.h"
#include "net/tlschannel.h"

namespace NNetDialogue {

namespace NSys = NSocketSystem;

CSocketConnect::~CSocketConnect() { FreeAddresses(); }

void CSocketConnect::FreeAddresses() {
  NSys::FreeResolved(m_pAddresses);
  m_pAddresses = nullptr;
}

void CSocketConnect::GetAddressText(std::string& sOut) const { sOut = NSys::sAddressText(m_peer); }

bool CSocketConnect::_bResolve() {
  FreeAddresses();
  std::string sText;
  int nCode = NSys::nResolve(m_sHost.c_str(), m_nPort, &m_pAddresses, sText);
  if (nCode == 0 && m_pAddresses) return true;
  WS_SOCKET_ERROR(kErrConnect, 0);
  m_stError.dwSystemError = static_cast<std::uint32_t>(nCode);
  m_stError.sSystemText = sText;
  return false;
}

// Only the first resolved address is tried.
bool CSocketConnect::_bConnectFirst() {
  if (m_bConnected) return true;
  const addrinfo* pAddr = m_pAddresses;
  if (m_hSocket != kNoSocket) _bCloseSocket(m_hSocket);
  if (!_bCreate(pAddr->ai_family)) return false;
  int nErr = 0;
  if (!NSys::bConnect(m_hSocket, pAddr->ai_addr, pAddr->ai_addrlen, m_nConnectTimeoutMs, nErr)) {
    _bCloseSocket(m_hSocket);
    WS_SOCKET_ERROR(kErrConnect, static_cast<std::uint32_t>(nErr));
    return false;
  }
  m_peer = sockaddr_storage{};
  std::memcpy(&m_peer, pAddr->ai_addr, std::min<std::size_t>(pAddr->ai_addrlen, sizeof m_peer));
  m_nTraceId = NRequestId::NewRequestId();
  m_bConnected = true;
  return true;
}

// A failed handshake keeps the status as the system number and the TLS
// library's reason as the texts. The connection is closed: left up, a later
// connect or reconnect would take it as ready and skip the handshake (and
// the certificate check that refused it).
bool CSocketConnect::_bHandshake() {
  std::int32_t nStatus = m_pTLS->nHandshake(m_sHost);
  if (nStatus >= 0) return true;
  const std::string sReason = m_pTLS->sLastError();
  _bCloseSocket(m_hSocket);
  m_bConnected = false;
  m_nTraceId = 0;
  ClearError();
  WS_SOCKET_ERROR(kErrHandshake, 0, sReason);
  m_stError.dwSystemError = static_cast<std::uint32_t>(nStatus);
  m_stError.sSystemText = sReason;
  return false;
}

// A connection that is already up is kept as it is, its TLS session too.
bool CSocketConnect::bConnecter(const char* pszHost, std::uint32_t nPort) {
  ClearError();
  m_sHost = pszHost ? pszHost : "";
  m_nPort = nPort;
  if (m_bConnected) return true;
  bool bUp = _bResolve() && _bConnectFirst();
  if (m_bTrace) {
    WriteTrace(sFormatTraceLine("Connecter(%1, %2!d!)=%3!x! [%4!I64u!]",
                                {m_sHost, std::int64_t{nPort}, std::uint64_t{bUp ? 1u : 0u}, m_nTraceId}));
  }
  return bUp && (!m_pTLS || _bHandshake());
}

bool CSocketConnect::bReconnect() {
  ClearError();
  if (m_bConnected) return true;
  if (!m_pAddresses || !_bConnectFirst()) return false;
  return !m_pTLS || _bHandshake();
}

bool CSocketConnect::bGracefullShutdown() {
  ClearError();
  const std::uint64_t nPrevious = m_nTraceId;
  bool bOk = true;
  if (m_hSocket != kNoSocket) {
    bOk = m_pTLS && m_bConnected ? m_pTLS->bCloseNotify() : _bShutDown(true);
    if (bOk) ClearError();  // a close notification that met a closed connection
    if (m_bConnected && !_bVideRecv()) bOk = false;
    SSocketError stKept = m_stError;
    bool bClosed = _bCloseSocket(m_hSocket);
    if (!bOk) m_stError = stKept;
    bOk = bOk && bClosed;
  }
  m_nTraceId = 0;
  m_bConnected = false;
  if (m_bTrace) {
    WriteTrace(
        sFormatTraceLine("GracefullShutdown %1!d! [%2!I64u!]", {std::int64_t{bOk ? 1 : 0}, nPrevious}));
  }
  return bOk;
}

}  // namespace NNetDialogue
