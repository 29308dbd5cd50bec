// The Magento request templates compiled into the module (resources of type
// "DIALOGUEMAGENTO"), looked up by number. Placeholders are names between
// double braces, filled by the connector.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace NResources {

struct STemplateEntry {
  std::uint32_t nNumber;
  const char* pszText;
};

extern const STemplateEntry g_aMagentoTemplates[];  // sorted by number
extern const std::size_t g_nMagentoTemplates;

// The template text (ASCII), or an empty view when there is no such number.
std::string_view svMagentoTemplate(std::uint32_t nNumber);

}  // namespace NResources
