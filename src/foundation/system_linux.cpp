// Linux side of the small system services: clocks, thread id, process start
// time, the machine seed, system error texts and the OS random source.
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "foundation/system.h"

namespace NSystem {
namespace {

// Recorded when the library is loaded: the fallback for the process start.
const std::int64_t g_nLoadTime = static_cast<std::int64_t>(std::time(nullptr));

// Seconds since 1970 at which the system booted ("btime" of /proc/stat).
bool BootTime(std::int64_t& nBoot) {
  std::ifstream f("/proc/stat");
  std::string sKey;
  while (f >> sKey) {
    if (sKey == "btime") return static_cast<bool>(f >> nBoot);
    f.ignore(1 << 16, '\n');
  }
  return false;
}

// Field 22 of /proc/self/stat: start time in clock ticks after boot. The
// command name (field 2) may hold spaces, so count from its closing ")".
bool StartTicks(std::uint64_t& nTicks) {
  std::ifstream f("/proc/self/stat");
  std::string sLine;
  if (!std::getline(f, sLine)) return false;
  const std::size_t nClose = sLine.rfind(')');
  if (nClose == std::string::npos) return false;
  std::istringstream in(sLine.substr(nClose + 1));
  std::string sField;
  for (int nField = 3; nField < 22; ++nField) {
    if (!(in >> sField)) return false;
  }
  return static_cast<bool>(in >> nTicks);
}

std::uint32_t HexTail20(const std::string& s) {
  std::uint32_t n = 0;
  int nDigits = 0;
  for (char c : s) {
    int d = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (d < 0) continue;
    n = ((n << 4) | static_cast<std::uint32_t>(d)) & 0xFFFFF;
    ++nDigits;
  }
  return nDigits >= 5 ? n : 0;
}

}  // namespace

std::uint64_t TickCountMs() {
  std::timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

std::uint64_t CurrentThreadId() { return static_cast<std::uint64_t>(gettid()); }

std::int64_t ProcessStartTimeUtc() {
  // Read once: log names with the process-start suffix ask for it per entry.
  static const std::int64_t nStart = [] {
    std::int64_t nBoot = 0;
    std::uint64_t nTicks = 0;
    const long nHz = sysconf(_SC_CLK_TCK);
    if (nHz > 0 && BootTime(nBoot) && StartTicks(nTicks))
      return nBoot + static_cast<std::int64_t>(nTicks / nHz);
    return g_nLoadTime;
  }();
  return nStart;
}

std::uint32_t MachineSeed() {
  static const std::uint32_t nSeed = [] {
    std::ifstream f("/etc/machine-id");
    std::string s;
    if (std::getline(f, s)) {
      if (std::uint32_t n = HexTail20(s)) return n;
    }
    std::uint32_t nRandom = 0;
    RandomBytes(&nRandom, sizeof nRandom);
    return nRandom & 0xFFFFF;
  }();
  return nSeed;
}

std::string SystemErrorText(std::uint32_t nCode) {
  char buf[256];
  const char* psz = strerror_r(static_cast<int>(nCode), buf, sizeof buf);
  if (!psz || std::strncmp(psz, "Unknown error", 13) == 0) return {};
  return psz;
}

bool RandomBytes(void* p, std::size_t n) {
  auto* pb = static_cast<unsigned char*>(p);
  while (n > 0) {
    ssize_t r = getrandom(pb, n, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    pb += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

std::string NewUuid() {
  unsigned char ab[16] = {};
  if (!RandomBytes(ab, sizeof ab)) return {};
  ab[6] = static_cast<unsigned char>((ab[6] & 0x0F) | 0x40);  // version 4
  ab[8] = static_cast<unsigned char>((ab[8] & 0x3F) | 0x80);  // RFC 4122 variant
  char sz[37];
  std::snprintf(sz, sizeof sz, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", ab[0],
                ab[1], ab[2], ab[3], ab[4], ab[5], ab[6], ab[7], ab[8], ab[9], ab[10], ab[11], ab[12], ab[13],
                ab[14], ab[15]);
  return sz;
}

}  // namespace NSystem
