// Calendar value exchanged with the host: eight unsigned 16-bit fields, the
// same 16-byte layout on both sides of the module boundary.
#pragma once
#include <cstdint>

struct SSystemTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;      // 1 to 12
  std::uint16_t wDayOfWeek = 0;  // 0 = Sunday
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};
static_assert(sizeof(SSystemTime) == 16);
