// libFuzzer harness for the masking of credentials in socket traces.
// fuzz-sources: src/net/traceredact.cpp
// Properties: no crash or bad read on any input, and masking what is already
// masked changes nothing (every secret value has been replaced once).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/traceredact.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  std::string_view s(reinterpret_cast<const char*>(pData), nSize);
  std::string sOnce = NNetDialogue::sRedactTrace(s);
  if (NNetDialogue::sRedactTrace(sOnce) != sOnce) std::abort();
  return 0;
}
