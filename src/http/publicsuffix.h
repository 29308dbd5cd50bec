// Public suffixes ("com", "co.uk", "github.io"): names under which anyone can
// register a domain, so that no server may set a cookie for all of them.
#pragma once
#include <string_view>

namespace NHTTP {

// True when sDomain (lower case, without a leading dot) is a public suffix
// of the list the system provides, private registries included. A name
// under an unknown top-level domain is not counted as one.
bool bIsPublicSuffix(std::string_view sDomain);

}  // namespace NHTTP
