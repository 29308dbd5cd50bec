// The system calls behind the sockets, named for what the classes need
// (socketbase_posix.cpp holds the POSIX side). Functions that fail return a
// negative value or false and set nErr to the system error number.
#pragma once
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/socketbase.h"

struct addrinfo;

namespace NNetDialogue::NSocketSystem {

// errno values that mean the connection is gone (aborted, not connected,
// reset, network down, broken pipe).
bool bIsConnectionLost(int nErr);
bool bWouldBlock(int nErr);                   // the call would wait: try again after a wait
inline constexpr int kErrSocketExists = 114;  // EALREADY: a socket already exists
inline constexpr int kErrBadHandle = 9;       // EBADF
inline constexpr int kErrNotConnected = 107;  // ENOTCONN
inline constexpr int kErrTimedOut = 110;      // ETIMEDOUT
inline constexpr int kErrTooLarge = 90;       // EMSGSIZE: the answer passes the size limit
inline constexpr int kErrInvalid = 22;        // EINVAL
std::string sErrorText(int nErr);             // strerror text

// A non-blocking, close-on-exec stream socket of the family.
TSocket hNewStreamSocket(int nFamily, int& nErr);
bool bMakeNonBlocking(TSocket h, int& nErr);
bool bClose(TSocket h, int& nErr);
// 1 ready, 0 time-out, -1 error. A hang-up or error condition counts as
// ready, so that the next call reports it.
int nWait(TSocket h, bool bForWrite, std::uint32_t nTimeoutMs, int& nErr);
// One send (no SIGPIPE) or one receive; -1 on error (nErr, would-block
// included), else the byte count.
long nSendSome(TSocket h, const char* p, std::size_t n, int& nErr);
long nRecvSome(TSocket h, char* p, std::size_t n, int& nErr);
bool bShutdown(TSocket h, bool bBoth, int& nErr);

// Name resolution: any family, stream sockets. Returns the resolver's code
// (0 on success) with its text in sText.
int nResolve(const char* pszHost, std::uint32_t nPort, addrinfo** ppList, std::string& sText);
void FreeResolved(addrinfo* pList);
// Connects within nTimeoutMs: true when up; else nErr (ETIMEDOUT on time-out).
bool bConnect(TSocket h, const sockaddr* pAddr, socklen_t nLen, std::uint32_t nTimeoutMs, int& nErr);

// Numeric address text (inet_ntop); empty unless IPv4 or IPv6.
std::string sAddressText(const sockaddr_storage& addr);
// Parses numeric IPv4 or IPv6 text with a port; false when not numeric.
bool bMakeAddress(const char* pszAddress, std::uint32_t nPort, sockaddr_storage& addr, socklen_t& nLen);
bool bBind(TSocket h, const sockaddr_storage& addr, socklen_t nLen, int& nErr);
bool bListen(TSocket h, int& nErr);
bool bLocalAddress(TSocket h, sockaddr_storage& addr, int& nErr);
std::uint32_t nPortOf(const sockaddr_storage& addr);
// Accepts one pending connection (non-blocking); kNoSocket with nErr when none.
TSocket hAccept(TSocket hListening, sockaddr_storage& peer, int& nErr);

// Test seam: the nCountdown-th next call of that kind on this thread
// (1 = the very next) fails with nErr instead of reaching the system.
enum class ESeamCall { kSend, kRecv, kConnect };
void FailForTesting(ESeamCall eCall, int nCountdown, int nErr);

}  // namespace NNetDialogue::NSocketSystem
