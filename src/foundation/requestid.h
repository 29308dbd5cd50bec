// Request ids: 64-bit numbers made from a seed, a sequence counter, the tick
// count and the time, written into log and trace lines in decimal.
#pragma once
#include <cstdint>

namespace NRequestId {

void SetSeed(std::uint32_t nSeed);  // low 20 bits are used
std::uint32_t nSeed();
std::uint64_t NewRequestId();
// Test seam: fixes the time, tick count and counter of the next ids.
// A negative counter keeps the usual sequence counter.
void SetClockForTesting(std::uint64_t nSeconds, std::uint32_t nTicks, int nCounter);
void ClearClockForTesting();

}  // namespace NRequestId
