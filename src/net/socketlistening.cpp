/*
 * Opens one TCP listening socket, reports its bound port and address text, and closes it on
 * shutdown. bCreateListening refuses to run while a socket exists. It lets _bBind parse the
 * address, create the socket and bind. It then takes the port from the address the system reports
 * back, and only then listens. On any failure it closes the half-made socket but keeps the first
 * error recorded, so the caller sees why it failed.
 */
#include "net/socketlistening.h"

#include "net/socketsystem.h"

namespace NNetDialogue {

namespace NSys = NSocketSystem;

void CSocketListening::GetAddressText(std::string& sOut) const { sOut = NSys::sAddressText(m_local); }

bool CSocketListening::bGracefullShutdown() {
  ClearError();
  m_nPort = 0;
  // Having no socket counts as a successful shutdown.
  return m_hSocket == kNoSocket || _bCloseSocket(m_hSocket);
}

// Port 0 is bound as such and the system's choice read back, so that no
// other process can take the port between a search and the bind.
bool CSocketListening::_bBind(std::uint32_t nPort, const char* pszAddress) {
  sockaddr_storage addr;
  socklen_t nLen = 0;
  // A null address falls back to IPv4 loopback; text that is not numeric fails here with
  // kErrInvalid.
  if (!NSys::bMakeAddress(pszAddress ? pszAddress : kLoopbackIPv4, nPort, addr, nLen)) {
    WS_SOCKET_ERROR(kErrBind, NSys::kErrInvalid, pszAddress ? pszAddress : "");
    return false;
  }
  if (!_bCreate(addr.ss_family)) return false;
  int nErr = 0;
  if (!NSys::bBind(m_hSocket, addr, nLen, nErr)) {
    WS_SOCKET_ERROR(kErrBind, static_cast<std::uint32_t>(nErr));
    return false;
  }
  // Reading back the bound address is what reveals the system's chosen port when nPort is 0.
  if (!NSys::bLocalAddress(m_hSocket, m_local, nErr)) {
    WS_SOCKET_ERROR(kErrBoundPort, static_cast<std::uint32_t>(nErr));
    return false;
  }
  return true;
}

bool CSocketListening::bCreateListening(std::uint32_t nPort, const char* pszAddress) {
  ClearError();
  if (m_hSocket != kNoSocket) {
    WS_SOCKET_ERROR(kErrCreate, NSys::kErrSocketExists);
    return false;
  }
  if (!_bBind(nPort, pszAddress)) {
    // Closing can record its own error, so the bind error is saved and restored over it.
    SSocketError stKept = m_stError;
    if (m_hSocket != kNoSocket) _bCloseSocket(m_hSocket);
    m_stError = stKept;
    return false;
  }
  m_nPort = NSys::nPortOf(m_local);
  int nErr = 0;
  if (!NSys::bListen(m_hSocket, nErr)) {
    WS_SOCKET_ERROR(kErrListen, static_cast<std::uint32_t>(nErr));
    SSocketError stKept = m_stError;
    _bCloseSocket(m_hSocket);
    m_stError = stKept;
    return false;
  }
  return true;
}

}  // namespace NNetDialogue
