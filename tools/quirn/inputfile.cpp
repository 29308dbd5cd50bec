/*
 * Reads a whole file in binary mode into a string, failing only when it cannot be opened or a read
 * errors.
 */
#include "quirn/inputfile.h"

#include <fstream>
#include <sstream>

namespace NQuirn {

bool bReadWholeFile(const std::string& sPath, std::string& sData) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  sData = ss.str();
  return !in.bad();
}

}  // namespace NQuirn
