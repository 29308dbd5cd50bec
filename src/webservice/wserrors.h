// Error codes and messages of the generic web service client. Transport
// failures keep the transport's codes and texts; these are the client's own.
#pragma once
#include <cstdint>

namespace NWebService {

inline constexpr std::uint32_t kErrWSGeneral = 0x2800001;  // a failure with a text

// String-table numbers (resources/messages/webservice.tsv).
inline constexpr std::uint32_t kMsgNoPath = 8780;             // neither path nor sub-path
inline constexpr std::uint32_t kMsgUnsupportedMethod = 8781;  // %1: the method number
inline constexpr std::uint32_t kMsgListLengths = 8782;        // %1, %2: the two lengths
inline constexpr std::uint32_t kMsgRequestText = 8783;        // %1: the request's own error text

}  // namespace NWebService
