// Reading a file a command was given (a key, a body, parameters) whole and
// byte for byte.
#pragma once
#include <string>

namespace NQuirn {

// False when the file cannot be opened or reading it fails.
bool bReadWholeFile(const std::string& sPath, std::string& sData);

}  // namespace NQuirn
