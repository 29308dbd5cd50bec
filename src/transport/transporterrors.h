// Error record and codes of the HTTP transport. Connection, send and receive
// failures carry the socket's module codes (net/socketcodes.h); message
// failures the message layer's (http/httperrors.h).
#pragma once
#include <cstdint>
#include <string>

#include "foundation/errorrecord.h"

namespace NHTTP {

inline constexpr std::uint32_t kErrTransportGeneral = 0x2800001;
inline constexpr std::uint32_t kErrHttpStatus =
    0x4600177A;  // final status outside 1xx/2xx, challenge refused
inline constexpr std::uint32_t kErrRedirectScheme = 0x4600177B;  // Location with a scheme other than http(s)
inline constexpr std::uint32_t kErrRedirectLoop = 0x4600177C;    // same Location again, or too many redirects

// String-table numbers.
inline constexpr std::uint32_t kMsgReceiveFailed = 8264;   // %1!d! system error, %2 its text
inline constexpr std::uint32_t kMsgSendFailed = 8265;      // %1!d! system error, %2 its text
inline constexpr std::uint32_t kMsgRedirectScheme = 8415;  // %1: Location
inline constexpr std::uint32_t kMsgRedirectLoop = 8416;    // %1: Location
// Own texts (resources/messages/transport.tsv).
inline constexpr std::uint32_t kMsgTooManyRedirects = 8755;   // %1: the limit, %2: last Location
inline constexpr std::uint32_t kMsgIncompleteAnswer = 8756;   // %1: bytes received
inline constexpr std::uint32_t kMsgTooManyChallenges = 8757;  // %1: the limit
inline constexpr std::uint32_t kMsgBadTlsMinimum = 8758;      // %1: the setting's value
inline constexpr std::uint32_t kMsgNoLocation = 8759;         // %1: the status line
inline constexpr std::uint32_t kMsgOAuthUnavailable = 8760;

using STransportError = NError::SErrorRecord;

}  // namespace NHTTP
