/*
 * Scans the blob table in order for an exact name; the first match wins, and no match gives an
 * empty view.
 */
#include "resources/blobtable.h"

namespace NResources {

std::string_view svBlob(std::string_view sName) {
  for (std::size_t i = 0; i < g_nBlobs; ++i)
    if (sName == g_aBlobs[i].pszName)
      return std::string_view(reinterpret_cast<const char*>(g_aBlobs[i].pData), g_aBlobs[i].nSize);
  return {};
}

}  // namespace NResources
