/*
 * Holds one non-blocking stream descriptor and its state: error record, trace settings, optional
 * TLS channel, I/O time-out and overall deadline. Creating, accepting and closing all pass through
 * _bInit and _bCloseSocket, which maintain the connected and select-event flags and notify
 * OnSocketChanged. Sends and receives retry on would-block, waiting with nWait for the smaller of
 * the I/O time-out and the time left before the deadline. They report through status words tested
 * with bIoOk, and dwSend and dwReceive add optional traced start and stop lines.
 */
#include "net/socketbase.h"

#include <algorithm>

#include "foundation/requestid.h"
#include "foundation/system.h"
#include "net/socketsystem.h"
#include "net/sockettrace.h"
#include "net/tlschannel.h"

namespace NNetDialogue {

namespace NSys = NSocketSystem;

CSocketBase::CSocketBase() = default;

CSocketBase::~CSocketBase() {
  m_pTLS.reset();
  // Because this runs in the destructor, the OnSocketChanged call inside _bCloseSocket reaches
  // this class's version, not a derived override.
  if (m_hSocket != kNoSocket) _bCloseSocket(m_hSocket);
}

bool CSocketBase::bIsConnected() const { return m_bConnected; }
const char* CSocketBase::pszGetHost() const { return nullptr; }
std::uint32_t CSocketBase::nGetPort() const { return 0; }
bool CSocketBase::bReconnect() {
  ClearError();
  return false;
}
void CSocketBase::GetAddressText(std::string& sOut) const { sOut.clear(); }
bool CSocketBase::bGracefullShutdown() {
  ClearError();
  // There is no shutdown here, only a close; with no socket there is nothing to do and the call
  // succeeds.
  return m_hSocket == kNoSocket || _bCloseSocket(m_hSocket);
}

void CSocketBase::StartTrace(const STraceSettings& settings) {
  m_stTrace = settings;
  m_bTrace = true;
}

void CSocketBase::StopTrace() { m_bTrace = false; }

void CSocketBase::OnSocketChanged(bool) {}

void CSocketBase::SetError(std::uint32_t dwCode, std::uint32_t dwSystemError, const char* pszFile, int nLine,
                           const char* pszFunction, std::string sText) {
  m_stError.dwCode = dwCode;
  m_stError.dwSystemError = dwSystemError;
  // The system text is looked up only for a non-zero system error; zero leaves it empty.
  m_stError.sSystemText = dwSystemError ? NSys::sErrorText(static_cast<int>(dwSystemError)) : std::string();
  m_stError.sText = std::move(sText);
  m_stError.pszFile = pszFile;
  m_stError.nLine = nLine;
  m_stError.pszFunction = pszFunction;
}

void CSocketBase::AttachTLS(std::unique_ptr<CTLSChannel> pChannel) { m_pTLS = std::move(pChannel); }
void CSocketBase::DestroyTLS() { m_pTLS.reset(); }

bool CSocketBase::_bInit(TSocket hSocket) {
  int nErr = 0;
  // A missing handle, or a failure to make it non-blocking, gives kErrCreate, with kErrBadHandle
  // when the system gave no code; the handle is not stored in that case.
  if (hSocket == kNoSocket || !NSys::bMakeNonBlocking(hSocket, nErr)) {
    WS_SOCKET_ERROR(kErrCreate, nErr ? nErr : NSys::kErrBadHandle);
    return false;
  }
  m_hSocket = hSocket;
  m_bSelectEventInit = true;
  OnSocketChanged(true);
  return true;
}

bool CSocketBase::_bCloseSocket(TSocket& hSocket) {
  int nErr = 0;
  bool bOk = NSys::bClose(hSocket, nErr);
  if (!bOk) WS_SOCKET_ERROR(kErrClose, nErr);
  // A descriptor is released even when close reports an error.
  hSocket = kNoSocket;
  // The state is reset and the change notified whatever close returned.
  m_bConnected = false;
  m_bSelectEventInit = false;
  OnSocketChanged(false);
  return bOk;
}

bool CSocketBase::_bCreate(int nFamily) {
  // An existing descriptor is never replaced; the call fails with kErrCreate and kErrSocketExists
  // instead.
  if (m_hSocket != kNoSocket) {
    WS_SOCKET_ERROR(kErrCreate, NSys::kErrSocketExists);
    return false;
  }
  int nErr = 0;
  TSocket h = NSys::hNewStreamSocket(nFamily, nErr);
  if (h == kNoSocket) {
    WS_SOCKET_ERROR(kErrCreate, nErr);
    return false;
  }
  return _bInit(h);
}

// bBoth selects both directions; false shuts down sending only, which is how CSocketAccept uses
// it.
bool CSocketBase::_bShutDown(bool bBoth) {
  int nErr = 0;
  if (m_hSocket == kNoSocket || NSys::bShutdown(m_hSocket, bBoth, nErr)) return true;
  // A peer that reset or already dropped the connection leaves nothing to shut.
  if (NSys::bIsConnectionLost(nErr)) return true;
  WS_SOCKET_ERROR(kErrShutdown, nErr);
  return false;
}

int CSocketBase::nWaitReadable(std::uint32_t nTimeoutMs) {
  ClearError();
  int nErr = 0;
  // The result is nWait's: positive when readable, 0 on time-out, negative on error, which is
  // recorded as kErrSelect. With no socket it is -1 with kErrBadHandle.
  int n = m_hSocket == kNoSocket ? (nErr = NSys::kErrBadHandle, -1)
                                 : NSys::nWait(m_hSocket, false, nTimeoutMs, nErr);
  if (n < 0) WS_SOCKET_ERROR(kErrSelect, nErr);
  return n;
}

bool CSocketBase::bDeadlinePassed() const {
  // A deadline of 0 means there is none.
  return m_nDeadlineMs != 0 && NSystem::TickCountMs() >= m_nDeadlineMs;
}

std::uint32_t CSocketBase::nWaitBudgetMs() const {
  // Example: with a 30000 ms time-out and 5000 ms left before the deadline, the wait gets 5000; a
  // passed deadline gives 0.
  if (m_nDeadlineMs == 0) return m_nIoTimeoutMs;
  const std::uint64_t nNow = NSystem::TickCountMs();
  if (nNow >= m_nDeadlineMs) return 0;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(m_nIoTimeoutMs, m_nDeadlineMs - nNow));
}

// Records kErrSendRecv at the caller's function and line. A connection-lost code marks the socket
// disconnected and yields kIoLost; other codes yield kIoFailure while still connected and kIoLost
// otherwise.
std::uint32_t CSocketBase::dwFailureWord(int nErr, const char* pszFunction, int nLine) {
  SetError(kErrSendRecv, static_cast<std::uint32_t>(nErr), __FILE__, nLine, pszFunction);
  if (NSys::bIsConnectionLost(nErr)) {
    m_bConnected = false;
    return kIoLost;
  }
  return m_bConnected ? kIoFailure : kIoLost;
}

std::uint32_t CSocketBase::_dwSendPartial(const char* pData, std::size_t nLength, std::size_t& nDone) {
  nDone = 0;
  // Checked before each call too: a peer that floods never makes us wait.
  if (bDeadlinePassed()) {
    WS_SOCKET_ERROR(kErrTimeout, NSys::kErrTimedOut);
    return kIoTimeout;
  }
  for (;;) {
    int nErr = 0;
    long n = m_hSocket == kNoSocket ? (nErr = NSys::kErrNotConnected, -1)
                                    : NSys::nSendSome(m_hSocket, pData, nLength, nErr);
    // Any non-negative count, 0 included, is success; nDone tells the caller how much went out.
    if (n >= 0) {
      nDone = static_cast<std::size_t>(n);
      return kIoSuccess;
    }
    if (!NSys::bWouldBlock(nErr)) return dwFailureWord(nErr, __func__, __LINE__);
    const std::uint32_t nBudget = nWaitBudgetMs();
    // Waits for the socket to become writable within the budget, then loops back to send again; a
    // zero budget times out at once.
    int nReady = nBudget ? NSys::nWait(m_hSocket, true, nBudget, nErr) : 0;
    if (nReady == 0) {
      WS_SOCKET_ERROR(kErrTimeout, NSys::kErrTimedOut);
      return kIoTimeout;
    }
    if (nReady < 0) return dwFailureWord(nErr, __func__, __LINE__);
  }
}

std::uint32_t CSocketBase::_dwRecvPartial(char* pData, std::size_t nLength, std::size_t& nDone) {
  nDone = 0;
  // Checked before each call too: a peer that floods never makes us wait.
  if (bDeadlinePassed()) {
    WS_SOCKET_ERROR(kErrTimeout, NSys::kErrTimedOut);
    return kIoTimeout;
  }
  for (;;) {
    int nErr = 0;
    long n = m_hSocket == kNoSocket ? (nErr = NSys::kErrNotConnected, -1)
                                    : NSys::nRecvSome(m_hSocket, pData, nLength, nErr);
    // Works as in _dwSendPartial but waits for readability; a count of 0 comes back as success
    // with nothing read.
    if (n >= 0) {
      nDone = static_cast<std::size_t>(n);
      return kIoSuccess;
    }
    if (!NSys::bWouldBlock(nErr)) return dwFailureWord(nErr, __func__, __LINE__);
    const std::uint32_t nBudget = nWaitBudgetMs();
    int nReady = nBudget ? NSys::nWait(m_hSocket, false, nBudget, nErr) : 0;
    if (nReady == 0) {
      WS_SOCKET_ERROR(kErrTimeout, NSys::kErrTimedOut);
      return kIoTimeout;
    }
    if (nReady < 0) return dwFailureWord(nErr, __func__, __LINE__);
  }
}

std::uint32_t CSocketBase::_dwSendLoop(const char* pData, std::size_t nLength) {
  // TLS data go through the channel in their own piece size, plain data through _dwSendPartial.
  const std::size_t nPiece = m_pTLS ? kSendPieceTLS : kSendPiece;
  std::size_t nOffset = 0;
  while (nOffset < nLength) {
    std::size_t nThis = std::min(nPiece, nLength - nOffset);
    std::size_t nSent = 0;
    std::uint32_t dw = m_pTLS ? m_pTLS->dwEncryptSend(pData + nOffset, nThis, nSent)
                              : _dwSendPartial(pData + nOffset, nThis, nSent);
    // The first non-success status ends the loop and is returned; bytes already sent stay sent.
    if (!bIoOk(dw)) return dw;
    nOffset += nSent;
  }
  return kIoSuccess;
}

// Reads and discards incoming data before a close, stopping at kDrainMaxBytes or kDrainMaxMs,
// whichever comes first. It returns false, with kErrDrainTimeout, only when time ran out.
bool CSocketBase::_bVideRecv() {
  char buf[4096];
  std::size_t nTotal = 0;
  const std::uint64_t nStart = NSystem::TickCountMs();
  std::uint32_t nSaved = m_nIoTimeoutMs;
  bool bOk = true;
  // Bounded: a peer that keeps sending cannot hold the close back.
  while (nTotal < kDrainMaxBytes) {
    std::uint64_t nSpent = NSystem::TickCountMs() - nStart;
    if (nSpent >= kDrainMaxMs) {
      bOk = false;
      break;
    }
    // The I/O time-out is lowered to the drain's remaining time for each read and restored after
    // the loop, so no single wait outlasts the drain limit.
    m_nIoTimeoutMs = std::min<std::uint32_t>(nSaved, kDrainMaxMs - static_cast<std::uint32_t>(nSpent));
    std::size_t nGot = 0;
    std::uint32_t dw = _dwRecvPartial(buf, sizeof buf, nGot);
    if (dw & kIoFlagTimeout) {
      bOk = false;
      break;
    }
    // A failed read or a read of 0 bytes ends the drain without counting as a failure.
    if (!bIoOk(dw) || nGot == 0) break;
    nTotal += nGot;
  }
  m_nIoTimeoutMs = nSaved;
  if (!bOk) WS_SOCKET_ERROR(kErrDrainTimeout, NSys::kErrTimedOut);
  return bOk;
}

void CSocketBase::WriteTrace(const std::string& sLine, const char* pData, std::size_t nLength) {
  WriteTraceEntry(m_stTrace, sLine, pData, nLength);
}

std::uint32_t CSocketBase::dwSend(const void* pData, std::size_t nLength, std::uint64_t nExchangeId) {
  ClearError();
  const char* p = static_cast<const char*>(pData);
  if (!m_bTrace) return _dwSendLoop(p, nLength);
  const std::uint64_t nTraceId = NRequestId::NewRequestId();
  const std::uint64_t nStart = NSystem::TickCountMs();
  // The start line carries the data and the stop line the status and elapsed milliseconds. Both
  // are tagged with the exchange id and a new trace id that pairs them.
  WriteTrace(sFormatTraceLine("Send Start [%2!I64u!|%3!I64u!] - datalength=%1!d!",
                              {static_cast<std::int64_t>(nLength), nExchangeId, nTraceId}),
             p, nLength);
  std::uint32_t dw = _dwSendLoop(p, nLength);
  WriteTrace(sFormatTraceLine("Send Stop [%2!I64u!|%3!I64u!] - tps=%4!u! - ret=%1!x!",
                              {std::uint64_t{dw}, nExchangeId, nTraceId, NSystem::TickCountMs() - nStart}));
  return dw;
}

std::uint32_t CSocketBase::dwSendValue(const std::string& sValue, std::uint64_t nExchangeId) {
  return dwSend(sValue.data(), sValue.size(), nExchangeId);
}

std::uint32_t CSocketBase::dwReceive(std::string& sBuffer, const FnCompleteness& fnCheck,
                                     std::uint64_t nExchangeId) {
  ClearError();
  // fnCheck is passed unchanged to _dwReceiveLoop; the traced stop line carries the received data.
  if (!m_bTrace) return _dwReceiveLoop(sBuffer, fnCheck);
  const std::uint64_t nTraceId = NRequestId::NewRequestId();
  const std::uint64_t nStart = NSystem::TickCountMs();
  WriteTrace(sFormatTraceLine("Receive Start [%1!I64u!|%2!I64u!]", {nExchangeId, nTraceId}));
  std::uint32_t dw = _dwReceiveLoop(sBuffer, fnCheck);
  WriteTrace(sFormatTraceLine("Receive Stop [%3!I64u!|%4!I64u!] - tps=%5!u! - ret=%1!x! - datalength=%2!d!",
                              {std::uint64_t{dw}, static_cast<std::int64_t>(sBuffer.size()), nExchangeId,
                               nTraceId, NSystem::TickCountMs() - nStart}),
             sBuffer.data(), sBuffer.size());
  return dw;
}

std::uint32_t CSocketBase::dwReceiveValue(std::string& sValue, const FnCompleteness& fnCheck,
                                          std::uint64_t nExchangeId) {
  std::uint32_t dw = dwReceive(sValue, fnCheck, nExchangeId);
  // Data that are whole despite a failed read stay for the caller to parse.
  if (!bIoOk(dw) && !(dw & kIoFlagComplete)) sValue.clear();
  return dw;
}

}  // namespace NNetDialogue
