// Error record and codes of the authentication classes.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/errorrecord.h"

namespace NWWW {

// An HTTP status or challenge the server answered with (the transport's
// status failures share it).
inline constexpr std::uint32_t kErrHttpStatus = 0x4600177A;
// A text that would go into a credentials header holds CR, LF or NUL (the
// message layer's code for the same fault).
inline constexpr std::uint32_t kErrAuthHeaderText = 0x228003EA;
// A scheme that this build cannot apply (OAuth without its flow).
inline constexpr std::uint32_t kErrAuthUnavailable = 0x2800001;

// String-table numbers (resources/messages/auth.tsv).
inline constexpr std::uint32_t kMsgAuthHeaderText = 8750;   // %1: what (user name, realm...)
inline constexpr std::uint32_t kMsgAuthUnavailable = 8751;  // %1: scheme name

using SAuthError = NError::SErrorRecord;

}  // namespace NWWW
