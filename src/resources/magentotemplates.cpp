/*
 * Binary search over the number-sorted template table. A missing number gives an empty view; a
 * found one views the text up to its terminating null.
 */
#include "resources/magentotemplates.h"

#include <algorithm>

namespace NResources {

std::string_view svMagentoTemplate(std::uint32_t nNumber) {
  const STemplateEntry* pEnd = g_aMagentoTemplates + g_nMagentoTemplates;
  const STemplateEntry* p =
      std::lower_bound(g_aMagentoTemplates, pEnd, nNumber,
                       [](const STemplateEntry& e, std::uint32_t n) { return e.nNumber < n; });
  if (p == pEnd || p->nNumber != nNumber) return {};
  return p->pszText;
}

}  // namespace NResources
