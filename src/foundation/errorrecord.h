// The last error of a layer: its code (0: none) and its text.
#pragma once
#include <cstdint>
#include <string>

namespace NError {

struct SErrorRecord {
  std::uint32_t dwCode = 0;
  std::string sText;

  bool bFailed() const { return dwCode != 0; }
  void Clear() {
    dwCode = 0;
    sText.clear();
  }
};

}  // namespace NError
