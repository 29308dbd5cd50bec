// Request ids, laid out from the most significant bit: 20 bits of seed, tick
// bits 0-5, 6 bits of sequence counter, time bits 0-27, tick bits 6-9.
#include "foundation/requestid.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "foundation/system.h"
#include "hostbridge/hostbridge.h"

namespace NRequestId {
namespace {

// -1 lies outside the 20-bit range, so no stored seed can be mistaken for it.
constexpr std::int64_t kSeedNotSet = -1;
std::atomic<std::int64_t> g_nSeed{kSeedNotSet};
std::atomic<std::uint32_t> g_nCounter{0};

struct STestClock {
  bool bSet = false;
  std::uint64_t nSeconds = 0;
  std::uint32_t nTicks = 0;
  // A negative counter means the usual sequence counter is used.
  int nCounter = -1;
};
std::mutex g_testMutex;
STestClock g_testClock;
// Lets NewRequestId skip the mutex when no test clock was set; it is set after the data under the
// lock.
std::atomic<bool> g_bTestClock{false};

std::uint32_t NextCounter() {
  if (IHostServices* pServices = NHostBridge::pHostServices()) return pServices->nRequestCounter() & 63u;
  // Adding 1 to the previous value makes the first local id use counter 1; only 6 bits are kept,
  // so it wraps every 64 ids.
  return (g_nCounter.fetch_add(1) + 1) & 63u;
}

}  // namespace

void SetSeed(std::uint32_t nSeed) { g_nSeed = nSeed & 0xFFFFF; }

std::uint32_t nSeed() {
  std::int64_t n = g_nSeed.load();
  if (n == kSeedNotSet) {
    // Until the host sets one, the seed stands for this machine.
    std::int64_t nExpected = kSeedNotSet;
    // The exchange does nothing if SetSeed ran meanwhile, and the reload returns whichever seed
    // won.
    g_nSeed.compare_exchange_strong(nExpected, NSystem::MachineSeed() & 0xFFFFF);
    n = g_nSeed.load();
  }
  return static_cast<std::uint32_t>(n);
}

std::uint64_t NewRequestId() {
  std::uint64_t t = static_cast<std::uint64_t>(std::time(nullptr));
  std::uint32_t c = 0;
  std::uint64_t k = 0;
  bool bFixed = false;
  if (g_bTestClock.load()) {
    std::lock_guard<std::mutex> lock(g_testMutex);
    if (g_testClock.bSet) {
      bFixed = true;
      t = g_testClock.nSeconds;
      k = g_testClock.nTicks;
      if (g_testClock.nCounter >= 0)
        c = static_cast<std::uint32_t>(g_testClock.nCounter) & 63u;
      else
        c = NextCounter();
    }
  }
  if (!bFixed) {
    c = NextCounter();
    k = NSystem::TickCountMs();
  }
  // v holds 10 tick bits above the 6 counter bits; tick 0x3FF with counter 0 gives 0xFFC0.
  const std::uint32_t v = static_cast<std::uint32_t>(((k & 0x3FF) << 6) | c);
  // The seed fills the top 20 bits; below it go v's low 12 bits, tick bits 0-5 and the counter
  // (0xFC0 in that example).
  const std::uint32_t nHigh = (nSeed() << 12) | (v & 0xFFF);
  // Time bits 0-27 sit above v's top 4 bits, tick bits 6-9 (0xF in that example); higher time bits
  // are lost in the shift.
  const std::uint32_t nLow = static_cast<std::uint32_t>(t << 4) | (v >> 12);
  return (static_cast<std::uint64_t>(nHigh) << 32) | nLow;
}

void SetClockForTesting(std::uint64_t nSeconds, std::uint32_t nTicks, int nCounter) {
  std::lock_guard<std::mutex> lock(g_testMutex);
  g_testClock = {true, nSeconds, nTicks, nCounter};
  g_bTestClock = true;
}

void ClearClockForTesting() {
  std::lock_guard<std::mutex> lock(g_testMutex);
  g_testClock = {};
  g_bTestClock = false;
}

}  // namespace NRequestId
