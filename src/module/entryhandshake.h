// The version handshake on the host's status record. The host may allocate a
// shorter record than ours, so every write stays within the accepted size.
#pragma once
#include <cstdint>

#include "webservice/statusrecord.h"

namespace NModule {

inline constexpr const char* kModuleTooOld = "Version du module trop ancienne";
inline constexpr const char* kHostTooOld = "Version de l'application trop ancienne";
inline constexpr std::uint32_t kMaxStatusMessage = 100;  // characters, NUL not counted

// The smaller of the record's own size and ours.
std::uint32_t nAcceptedSize(const SModuleStatus* pStatus);
// Writes the accepted size and the module version (each when it fits).
void WriteAcceptance(SModuleStatus* pStatus);
// Writes the version error code (when it fits) and as much of the message as
// the accepted size leaves room for, cut to 100 characters, NUL-terminated.
void WriteVersionFailure(SModuleStatus* pStatus, const char* pszMessage);
// Missing fields of a short record read as 0.
bool bModuleVersionAccepted(const SModuleStatus* pStatus);
bool bHostVersionAccepted(const SModuleStatus* pStatus);

}  // namespace NModule
