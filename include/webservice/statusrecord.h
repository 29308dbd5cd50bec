// The version handshake record passed by address to pInitModule. The host owns
// it; the module writes only within the accepted size.
#pragma once
#include <cstddef>
#include <cstdint>

struct SModuleStatus {
  std::uint32_t dwSize;                   // written by the host: size it allocated
  std::uint32_t dwHostVersion;            // host interface version, at least 4
  std::uint32_t dwReserved8;              // not read
  std::uint32_t dwRequiredModuleVersion;  // lowest module version the host accepts
  std::uint32_t dwAcceptedSize;           // written by the module: min(dwSize, 152)
  std::uint32_t dwModuleVersion;          // written by the module: always 11
  std::uint32_t dwReserved24;             // neither read nor written
  std::uint32_t dwErrorCode;              // 44040292 when a version test fails
  char szMessage[120];                    // NUL-terminated failure text
};

inline constexpr std::uint32_t kModuleStatusSize = 152;
inline constexpr std::uint32_t kModuleVersion = 11;
inline constexpr std::uint32_t kMinimumHostVersion = 4;
inline constexpr std::uint32_t kVersionErrorCode = 44040292;  // 0x2A00064

static_assert(sizeof(SModuleStatus) == kModuleStatusSize);
static_assert(offsetof(SModuleStatus, dwSize) == 0);
static_assert(offsetof(SModuleStatus, dwHostVersion) == 4);
static_assert(offsetof(SModuleStatus, dwReserved8) == 8);
static_assert(offsetof(SModuleStatus, dwRequiredModuleVersion) == 12);
static_assert(offsetof(SModuleStatus, dwAcceptedSize) == 16);
static_assert(offsetof(SModuleStatus, dwModuleVersion) == 20);
static_assert(offsetof(SModuleStatus, dwReserved24) == 24);
static_assert(offsetof(SModuleStatus, dwErrorCode) == 28);
static_assert(offsetof(SModuleStatus, szMessage) == 32);
