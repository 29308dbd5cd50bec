// The module's string table, generated at build time from messages/*.tsv.
#pragma once
#include <cstddef>
#include <cstdint>

namespace NResources {
struct SMessageEntry {
  std::uint32_t nNumber;
  const char* pszUtf8;
};
extern const SMessageEntry g_aMessages[];  // sorted by number
extern const std::size_t g_nMessages;
}  // namespace NResources
