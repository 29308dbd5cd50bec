// Opening a URL in the user's browser for the stand-in host's shell object.
#pragma once
#include <string>

namespace NHost {

// True for "http://" and "https://" URLs (scheme without regard to case)
// without control bytes: nothing else is handed to an opener.
bool bIsBrowsableUrl(const std::string& sUrl);

// Starts the opener without a shell and does not wait for it. sCommand is a
// program (found on PATH when it has no "/") optionally followed by fixed
// arguments separated by blanks, such as "curl -s -L -o /dev/null" to play
// the browser in tests; the URL is one argument: the word holding "%s" takes
// it, else it is appended as the last argument. An empty
// command means the desktop's opener, xdg-open. False when it cannot start.
bool bSpawnUrlOpener(const std::string& sCommand, const std::string& sUrl);

// The first program of the BROWSER environment variable (a list separated by
// ":", as xdg-open and most toolkits read it); empty when unset.
std::string sBrowserFromEnvironment();

}  // namespace NHost
