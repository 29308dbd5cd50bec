// Encoding name tables: alias -> Windows code page, code page -> iconv name.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace NXml {

struct SEncodingAlias {
  std::string_view pszName;  // lower case
  std::uint32_t nCodePage;
};

struct SCodePageName {
  std::uint32_t nCodePage;
  const char* pszIconv;  // as glibc iconv names it
  const char* pszName;   // as written in the result list
};

// The code page an encoding name stands for (any case); 0 when unknown.
std::uint32_t nCodePageFromName(std::string_view svName);
// The names of a code page; null when the code page is not in the table.
const SCodePageName* pCodePageName(std::uint32_t nCodePage);

std::span<const SEncodingAlias> aAliases();
std::span<const SCodePageName> aCodePageNames();

}  // namespace NXml
