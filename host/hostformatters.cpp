/*
 * Formats host messages by loading a pattern from the registered module's string table and passing
 * it, with up to two inserts, to the shared message formatter. The resource pointer is atomic, so
 * a registration made on one thread is seen by formatting on another.
 */
#include "host/hostformatters.h"

#include <atomic>

#include "foundation/messageformat.h"

namespace NHost {
namespace {

std::atomic<const SModuleResources*> g_pResources{nullptr};

// The string-table text, or a French stand-in naming the number.
std::string sPattern(std::uint32_t nNumber) {
  const SModuleResources* p = g_pResources.load();
  const char* psz = p && p->pfnLoadString ? p->pfnLoadString(nNumber) : nullptr;
  if (psz) return psz;
  // A missing table or string still yields text, and the %1 %2 tail keeps the inserted values
  // visible.
  return "Message " + std::to_string(nNumber) + " introuvable. %1 %2";
}

}  // namespace

void SetFormatterResources(const SModuleResources* pResources) { g_pResources = pResources; }
const SModuleResources* pFormatterResources() { return g_pResources.load(); }

void FormatMessage(std::string* pOut, std::uint32_t nNumber, const CHostVariant* pV1,
                   const CHostVariant* pV2) {
  if (!pOut) return;
  *pOut = NText::FormatMessageInserts(sPattern(nNumber), pV1, pV2);
}

void FormatMessageText(std::string* pOut, std::uint32_t nNumber, const char* psz1, const char* psz2) {
  if (!pOut) return;
  *pOut = NText::FormatMessageInserts(sPattern(nNumber), psz1, psz2);
}

}  // namespace NHost
