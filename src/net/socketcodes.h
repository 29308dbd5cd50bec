// Result words of the socket I/O operations and the module error codes of the
// socket error record. One table each, so that code above reads no bare hex.
#pragma once
#include <cstdint>

namespace NNetDialogue {

// Result words (flags) returned by dwSend, dwReceive and the TLS channel.
inline constexpr std::uint32_t kIoSuccess = 0x1010;  // sent all, or message complete
inline constexpr std::uint32_t kIoFailure = 0x20;
inline constexpr std::uint32_t kIoFlagLost = 0x100;   // the connection is lost
inline constexpr std::uint32_t kIoFlagCheck = 0x200;  // the completeness check said malformed
inline constexpr std::uint32_t kIoFlagTimeout = 0x400;
inline constexpr std::uint32_t kIoFlagComplete = 0x1000;            // data so far form a complete message
inline constexpr std::uint32_t kIoFlagIncomplete = 0x2000;          // data so far are incomplete
inline constexpr std::uint32_t kIoLost = kIoFailure | kIoFlagLost;  // 0x120
inline constexpr std::uint32_t kIoTimeout = kIoFailure | kIoFlagTimeout;  // 0x420
inline constexpr std::uint32_t kIoMalformed = kIoFailure | kIoFlagCheck;  // 0x220

inline constexpr bool bIoOk(std::uint32_t dw) { return (dw & kIoFailure) == 0; }

// Module error codes.
inline constexpr std::uint32_t kErrCreate = 0x22800065;    // socket creation failed, or a socket exists
inline constexpr std::uint32_t kErrConnect = 0x2280006F;   // name resolution or connection failed
inline constexpr std::uint32_t kErrClose = 0x22800070;     // closing the socket failed
inline constexpr std::uint32_t kErrSendRecv = 0x22800071;  // send or receive failed
inline constexpr std::uint32_t kErrSelect = 0x22800072;    // event selection or draining the input failed
inline constexpr std::uint32_t kErrBind = 0x22800073;
inline constexpr std::uint32_t kErrListen = 0x22800074;
inline constexpr std::uint32_t kErrAccept = 0x22800075;
inline constexpr std::uint32_t kErrShutdown = 0x22800077;
inline constexpr std::uint32_t kErrDrainTimeout = 0x22800078;
inline constexpr std::uint32_t kErrTimeout = 0x22800079;    // send or receive timed out
inline constexpr std::uint32_t kErrBoundPort = 0x2280007B;  // reading the bound port failed
inline constexpr std::uint32_t kErrHandshake = 0x22800086;  // the TLS handshake after connecting failed

}  // namespace NNetDialogue
