// The resource types a host names by number, with the PrestaShop path, the
// element names of their documents and the operations offered on each.
#pragma once
#include <cstdint>
#include <string_view>

namespace NECommerce {

// Operation bits.
inline constexpr std::uint32_t kOpSearch = 0x1;
inline constexpr std::uint32_t kOpFilter = 0x2;
inline constexpr std::uint32_t kOpRead = 0x10;
inline constexpr std::uint32_t kOpCreate = 0x20;
inline constexpr std::uint32_t kOpDelete = 0x40;
inline constexpr std::uint32_t kOpModify = 0x80;
inline constexpr std::uint32_t kOpBlank = 0x100;

struct SResourceType {
  std::uint32_t nType;
  std::string_view svPath;      // below "/api/"
  std::string_view svPlural;    // list element
  std::string_view svSingular;  // record element
  std::uint32_t dwOperations;
};

inline constexpr std::size_t kResourceTypeCount = 38;
extern const SResourceType kResourceTypes[kResourceTypeCount];

// Null when the host's number names no type.
const SResourceType* pResourceType(std::uint32_t nType);

}  // namespace NECommerce
