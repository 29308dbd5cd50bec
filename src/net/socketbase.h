// Common base of the module's sockets: owns the handle (non-blocking, every
// wait bounded by a time-out), sends all bytes in pieces, receives until a
// completeness check says the message is whole, keeps the error record of the
// last failure and, when tracing is on, writes every exchange to a trace log.
// An attached TLS channel encrypts every send and decrypts every receive.
//
// A socket object is used by one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/logfile.h"
#include "net/socketcodes.h"

namespace NNetDialogue {

class CTLSChannel;

// The handle: a file descriptor widened to 64 bits; all ones is "no socket".
using TSocket = std::int64_t;
inline constexpr TSocket kNoSocket = -1;

// The error record of the last failure. Every public operation clears it.
struct SSocketError {
  std::uint32_t dwSystemError = 0;  // errno (or the resolver's code for a lookup)
  std::string sSystemText;          // the system's text for it
  std::uint32_t dwCode = 0;         // module code (socketcodes.h), 0 when none
  std::string sText;                // a second text, when the failure has one
  const char* pszFile = "";
  int nLine = 0;
  const char* pszFunction = "";
};

// Trace log settings as StartTrace receives them: a log file description
// (naming flags, size limit, base name, extension).
using STraceSettings = NLog::SLogSettings;

// The completeness check: given the bytes received so far, returns 1
// (complete), 0 (more needed) or -1 (malformed). It may set nExpectedTotal
// to the total length it expects (0 = unknown); the loop then sizes its reads
// by it, but never allocates from it. bPeerClosed is true on the one last
// call made after the peer closed, so that a message framed by the close
// (an HTTP answer without length) can be declared complete.
using FnCompleteness =
    std::function<int(const char* pData, std::size_t nLength, std::size_t& nExpectedTotal, bool bPeerClosed)>;

class CSocketBase {
 public:
  CSocketBase();
  virtual ~CSocketBase();  // closes the socket, destroys the TLS channel
  CSocketBase(const CSocketBase&) = delete;
  CSocketBase& operator=(const CSocketBase&) = delete;

  virtual bool bIsConnected() const;
  virtual const char* pszGetHost() const;  // null here
  virtual std::uint32_t nGetPort() const;  // 0 here
  virtual bool bReconnect();               // false here
  // The peer (or bound) address as numeric text; empty unless IPv4 or IPv6.
  virtual void GetAddressText(std::string& sOut) const;
  virtual bool bGracefullShutdown();
  virtual void StartTrace(const STraceSettings& settings);
  virtual void StopTrace();
  // Sends all bytes (through the TLS channel when attached). nExchangeId is
  // the caller's identifier, written into the trace lines.
  virtual std::uint32_t dwSend(const void* pData, std::size_t nLength, std::uint64_t nExchangeId = 0);
  virtual std::uint32_t dwSendValue(const std::string& sValue, std::uint64_t nExchangeId = 0);
  // Receives into sValue until the check says complete; sValue is cleared on
  // failure (a result word with kIoFailure set).
  virtual std::uint32_t dwReceiveValue(std::string& sValue, const FnCompleteness& fnCheck,
                                       std::uint64_t nExchangeId = 0);
  // Receives into sBuffer (replaced; its size is the received length). On a
  // failure the bytes received so far stay, and the word carries
  // kIoFlagComplete or kIoFlagIncomplete for them.
  virtual std::uint32_t dwReceive(std::string& sBuffer, const FnCompleteness& fnCheck,
                                  std::uint64_t nExchangeId = 0);
  // Called with true after a socket is created or adopted, false after close.
  virtual void OnSocketChanged(bool bCreated);
  virtual bool _bInit(TSocket hSocket);  // adopts the handle (non-blocking); false when invalid
  virtual bool _bCloseSocket(TSocket& hSocket);
  virtual std::uint32_t _dwSendLoop(const char* pData, std::size_t nLength);
  virtual std::uint32_t _dwReceiveLoop(std::string& sBuffer, const FnCompleteness& fnCheck);

  // The error record of the last failure.
  const SSocketError& stGetError() const { return m_stError; }
  TSocket hGetSocket() const { return m_hSocket; }

  // Waits until the socket is readable (data, a pending connection on a
  // listening socket, or the peer's close): 1 ready, 0 time-out, -1 error.
  int nWaitReadable(std::uint32_t nTimeoutMs);

  // Limits; the I/O time-out is per wait.
  void SetIoTimeout(std::uint32_t nMs) { m_nIoTimeoutMs = nMs; }
  std::uint32_t nGetIoTimeout() const { return m_nIoTimeoutMs; }
  // An overall deadline (monotonic milliseconds, NSystem::TickCountMs; 0 =
  // none): every wait ends by then, so a peer that trickles bytes cannot
  // stretch an exchange past it the way it can with the per-wait time-out.
  void SetDeadline(std::uint64_t nTickMs) { m_nDeadlineMs = nTickMs; }
  std::uint64_t nGetDeadline() const { return m_nDeadlineMs; }
  // The wait allowed now: the I/O time-out, cut to what is left before the
  // deadline (0 once it has passed).
  std::uint32_t nWaitBudgetMs() const;
  bool bDeadlinePassed() const;
  void SetMaxReceiveSize(std::size_t n) { m_nMaxReceive = n; }
  std::size_t nGetMaxReceiveSize() const { return m_nMaxReceive; }

  // TLS channel (owned). Attaching replaces and destroys an earlier one.
  void AttachTLS(std::unique_ptr<CTLSChannel> pChannel);
  void DestroyTLS();
  CTLSChannel* pGetTLS() const { return m_pTLS.get(); }

  // Raw partial I/O for the TLS channel: one send or one receive of at most
  // nLength bytes, waiting at most the I/O time-out. nDone 0 with kIoSuccess
  // from a receive means the peer closed.
  std::uint32_t _dwSendPartial(const char* pData, std::size_t nLength, std::size_t& nDone);
  std::uint32_t _dwRecvPartial(char* pData, std::size_t nLength, std::size_t& nDone);
  // One read of at most nLength bytes, decrypted when TLS is attached, for a
  // caller that reads a body of known length into a buffer of its own.
  // nDone 0 with kIoSuccess: the peer closed (the socket is then no longer
  // connected).
  std::uint32_t dwReceiveSome(char* pData, std::size_t nLength, std::size_t& nDone);
  bool bTracing() const { return m_bTrace; }
  // Shuts the socket down (SHUT_RDWR when bBoth, else sending only); a reset
  // peer still counts as success.
  bool _bShutDown(bool bBoth);

  static constexpr std::size_t kSendPiece = 1024;
  static constexpr std::size_t kSendPieceTLS = 16384;
  static constexpr std::size_t kFirstChunk = 1024;
  static constexpr std::size_t kMaxChunk = 131072;
  static constexpr std::size_t kDefaultMaxReceive = 64u << 20;
  static constexpr std::size_t kDrainMaxBytes = 64u << 10;
  static constexpr std::uint32_t kDrainMaxMs = 3000;

 protected:
  friend class CTLSChannel;  // records its own failures in the socket's record
  void ClearError() { m_stError = SSocketError(); }
  // Fills the record; dwSystemError 0 takes no system text.
  void SetError(std::uint32_t dwCode, std::uint32_t dwSystemError, const char* pszFile, int nLine,
                const char* pszFunction, std::string sText = "");
  bool _bCreate(int nFamily);  // kErrCreate with EALREADY when a socket exists
  bool _bVideRecv();           // drains the input within the drain limits
  void WriteTrace(const std::string& sLine, const char* pData = nullptr, std::size_t nLength = 0);

  TSocket m_hSocket = kNoSocket;
  bool m_bSelectEventInit = false;
  bool m_bConnected = false;
  std::uint32_t m_dwCreateFlags = 1;
  std::size_t m_nChunkSize = kFirstChunk;
  SSocketError m_stError;
  std::uint32_t m_nIoTimeoutMs = 600000;
  std::uint64_t m_nDeadlineMs = 0;
  std::size_t m_nMaxReceive = kDefaultMaxReceive;
  STraceSettings m_stTrace;
  bool m_bTrace = false;
  std::unique_ptr<CTLSChannel> m_pTLS;

 private:
  std::uint32_t _dwReceiveStep(std::string& sBuffer, std::size_t& nUsed, std::size_t nWant);
  std::uint32_t _dwReceiveInto(std::string& sBuffer, std::size_t& nUsed, const FnCompleteness& fnCheck);
  std::uint32_t dwFailureWord(int nErrno, const char* pszFunction, int nLine);
};

#define WS_SOCKET_ERROR(code, syserr, ...) \
  SetError((code), (syserr), __FILE__, __LINE__, __func__, ##__VA_ARGS__)

}  // namespace NNetDialogue
