// Binary and template resources compiled into the module (resources/blobs),
// looked up by name.
#pragma once
#include <cstddef>
#include <string_view>

namespace NResources {

struct SBlobEntry {
  const char* pszName;
  const unsigned char* pData;
  std::size_t nSize;
};
extern const SBlobEntry g_aBlobs[];
extern const std::size_t g_nBlobs;

// The bytes of the resource of that name; empty when there is none.
std::string_view svBlob(std::string_view sName);

}  // namespace NResources
