// How the PrestaShop connector lists the resources of one type that belong
// to a resource of another (bFilterByIDXXX).
#pragma once
#include <cstdint>
#include <string_view>

namespace NECommerce {

struct SFilterRow {
  std::uint32_t nType;
  std::uint32_t nOwnerType;
  std::string_view svFirstFilter;   // "filter[id_customer]"
  std::string_view svSecondFilter;  // with SUBITEM_ID
  std::string_view svOwnerField;    // read from the owner, then used as the first filter's value
  std::string_view svAssociation;   // identifiers collected at this path inside the owner
};

// Null when the pair has no row.
const SFilterRow* pFilterRow(std::uint32_t nType, std::uint32_t nOwnerType);

}  // namespace NECommerce
