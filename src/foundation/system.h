// Small operating-system services (the Linux side lives in system_linux.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace NSystem {

std::uint64_t TickCountMs();                          // monotonic milliseconds
std::uint64_t CurrentThreadId();                      // the kernel's thread id
std::int64_t ProcessStartTimeUtc();                   // seconds since 1970
std::uint32_t MachineSeed();                          // stands in for the volume serial
std::string SystemErrorText(std::uint32_t nCode);     // "" for an unknown code
std::string LanguageCode(std::uint32_t nLanguageId);  // ISO 639-1, "" when unknown
bool RandomBytes(void* p, std::size_t n);             // from the OS random source
std::string NewUuid();                                // random, 8-4-4-4-12 lower-case

}  // namespace NSystem
