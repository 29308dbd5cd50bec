// String-table numbers of the Google clients' messages (resources/messages/google.tsv).
#pragma once
#include <cstdint>

namespace NGoogleApi {

inline constexpr std::uint32_t kMsgServiceError = 7486;  // %1: the service's status and message
inline constexpr std::uint32_t kMsgUnreachable = 7487;   // %1: why no answer came
inline constexpr std::uint32_t kMsgBadMode = 7488;       // %1: the mode number
inline constexpr std::uint32_t kMsgUnreadable = 7489;    // %1: HTTP status, %2: the parser's reason
inline constexpr std::uint32_t kMsgNoWebClient = 7490;
inline constexpr std::uint32_t kMsgBadBaseUrl = 7491;  // %1: the address
inline constexpr std::uint32_t kMsgNoTarget = 7492;

}  // namespace NGoogleApi
