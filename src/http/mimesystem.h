// The system's list of MIME types by file extension, read once.
#pragma once
#include <string>
#include <string_view>

namespace NHTTP {

// The MIME type the system lists for an extension (without the dot, any
// case); empty when none. Safe to call from several threads.
std::string sSystemMimeType(std::string_view sExtension);

// Test seam: reads the list from this file instead of the system's (before
// the first lookup, or again after the call).
void SetSystemMimeTypesFile(std::string sPath);

}  // namespace NHTTP
