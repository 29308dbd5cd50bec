// Writing a command's result: to standard output, or to a file that is
// written beside its target and renamed, so that a failure never leaves half
// a file.
#pragma once
#include <string>

namespace NQuirn {

// sPath empty or "-": standard output. False with sError on failure.
bool bWriteOutputFile(const std::string& sPath, const std::string& sData, std::string& sError);

}  // namespace NQuirn
