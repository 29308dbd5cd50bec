/*
 * Reads and writes the host's status record through byte offsets, and every access is bounded.
 * Reads are limited by the size the host put in dwSize. Writes are limited by nAcceptedSize, the
 * smaller of that size and ours. WriteAcceptance reports what the module accepted, the two checks
 * compare the host's version fields with ours, and WriteVersionFailure fills in the error.
 */
#include "module/entryhandshake.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace NModule {
namespace {

// The record is reached through byte offsets: the host's allocation may end
// before the fields our struct declares.
std::uint32_t nReadField(const SModuleStatus* pStatus, std::size_t nOffset) {
  std::uint32_t n = 0;
  if (nOffset + sizeof n <= pStatus->dwSize)
    std::memcpy(&n, reinterpret_cast<const char*>(pStatus) + nOffset, sizeof n);
  return n;
}

void WriteField(SModuleStatus* pStatus, std::size_t nOffset, std::uint32_t n) {
  // Bounding writes by the smaller size keeps them inside both the host's allocation and our own
  // struct.
  if (nOffset + sizeof n <= nAcceptedSize(pStatus))
    std::memcpy(reinterpret_cast<char*>(pStatus) + nOffset, &n, sizeof n);
}

}  // namespace

std::uint32_t nAcceptedSize(const SModuleStatus* pStatus) {
  return std::min(pStatus->dwSize, kModuleStatusSize);
}

void WriteAcceptance(SModuleStatus* pStatus) {
  WriteField(pStatus, offsetof(SModuleStatus, dwAcceptedSize), nAcceptedSize(pStatus));
  WriteField(pStatus, offsetof(SModuleStatus, dwModuleVersion), kModuleVersion);
}

void WriteVersionFailure(SModuleStatus* pStatus, const char* pszMessage) {
  WriteField(pStatus, offsetof(SModuleStatus, dwErrorCode), kVersionErrorCode);
  constexpr std::size_t nOffset = offsetof(SModuleStatus, szMessage);
  std::size_t nAccepted = nAcceptedSize(pStatus);
  if (nAccepted <= nOffset) return;
  // nRoom includes the NUL. With 30 bytes past the message offset, at most 29 characters and the
  // NUL go in; with ample room the cap allows 100 characters and the NUL.
  std::size_t nRoom = std::min<std::size_t>(nAccepted - nOffset, kMaxStatusMessage + 1);
  std::size_t nLength = std::min(std::strlen(pszMessage), nRoom - 1);
  char* pOut = reinterpret_cast<char*>(pStatus) + nOffset;
  std::memcpy(pOut, pszMessage, nLength);
  pOut[nLength] = '\0';
}

bool bModuleVersionAccepted(const SModuleStatus* pStatus) {
  return nReadField(pStatus, offsetof(SModuleStatus, dwRequiredModuleVersion)) <= kModuleVersion;
}

bool bHostVersionAccepted(const SModuleStatus* pStatus) {
  return nReadField(pStatus, offsetof(SModuleStatus, dwHostVersion)) >= kMinimumHostVersion;
}

}  // namespace NModule
