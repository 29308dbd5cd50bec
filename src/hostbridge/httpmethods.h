// HTTP method codes and their texts, shared by the factory (default method of
// a web service client) and the HTTP message classes.
#pragma once
#include <cstdint>
#include <string_view>

namespace NHostBridge {

inline constexpr std::uint32_t kMethodNotSet = 1;

struct SHttpMethod {
  std::string_view sName;
  std::uint32_t nCode;
};

inline constexpr SHttpMethod kHttpMethods[] = {
    {"GET", 2},    {"POST", 4},    {"PUT", 8},       {"HEAD", 16},      {"DELETE", 32},
    {"TRACE", 64}, {"PATCH", 256}, {"CONNECT", 512}, {"OPTIONS", 1024},
};

// Method names are ASCII, so an ASCII case fold is the whole comparison.
constexpr bool bEqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The code of a method text, without regard to case; kMethodNotSet when unknown.
constexpr std::uint32_t nMethodCode(std::string_view sName) {
  for (const SHttpMethod& m : kHttpMethods)
    if (bEqualsAsciiNoCase(m.sName, sName)) return m.nCode;
  return kMethodNotSet;
}

// The text of a method code; empty when the code is not a single known method.
constexpr std::string_view sMethodName(std::uint32_t nCode) {
  for (const SHttpMethod& m : kHttpMethods)
    if (m.nCode == nCode) return m.sName;
  return {};
}

}  // namespace NHostBridge
