// Opening a URL in the user's browser for the stand-in host's shell object.
#pragma once
#include <string>

namespace NHost {

// True for "http://" and "https://" URLs (scheme without regard to case)
// without control bytes: nothing else is handed to an opener.
bool bIsBrowsableUrl(const std::string& sUrl);

// Starts sProgram (found on PATH when it has no "/") with the URL as its one
// argument, without a shell, and does not wait for it. An empty program
// means the desktop's opener, xdg-open. False when it cannot be started.
bool bSpawnUrlOpener(const std::string& sProgram, const std::string& sUrl);

}  // namespace NHost
