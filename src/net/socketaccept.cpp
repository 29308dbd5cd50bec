/*
 * Accepts one connection from a listening socket onto a new non-blocking descriptor, and closes
 * that connection with a send-side shutdown first.
 */
#include "net/socketaccept.h"

#include "net/socketlistening.h"
#include "net/socketsystem.h"

namespace NNetDialogue {

namespace NSys = NSocketSystem;

void CSocketAccept::GetAddressText(std::string& sOut) const { sOut = NSys::sAddressText(m_peer); }

bool CSocketAccept::bGracefullShutdown() {
  ClearError();
  if (m_hSocket == kNoSocket) return true;
  bool bOk = _bShutDown(false);
  // Closing may overwrite m_stError, so a shutdown failure is put back as the reported error.
  SSocketError stKept = m_stError;
  bool bClosed = _bCloseSocket(m_hSocket);
  if (!bOk) m_stError = stKept;
  return bOk && bClosed;
}

bool CSocketAccept::bAccept(CSocketListening& listening) {
  ClearError();
  if (m_hSocket != kNoSocket) {
    WS_SOCKET_ERROR(kErrCreate, NSys::kErrSocketExists);
    return false;
  }
  int nErr = 0;
  TSocket h = kNoSocket;
  for (;;) {
    h = NSys::hAccept(listening.hGetSocket(), m_peer, nErr);
    // Would-block means no connection is waiting yet, so the loop waits for the listener to become
    // readable and retries; a time-out or a wait error ends it.
    if (h != kNoSocket || !NSys::bWouldBlock(nErr)) break;
    int nReady = NSys::nWait(listening.hGetSocket(), false, m_nIoTimeoutMs, nErr);
    if (nReady == 0) nErr = NSys::kErrTimedOut;
    if (nReady <= 0) break;
  }
  if (h == kNoSocket || !_bInit(h)) {
    WS_SOCKET_ERROR(kErrAccept, static_cast<std::uint32_t>(nErr));
    return false;
  }
  m_bConnected = true;
  return true;
}

}  // namespace NNetDialogue
