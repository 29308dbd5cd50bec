// Table of named character entities: see xmlentitytable.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace NXml {

struct SEntity {
  std::uint8_t nLength;
  std::uint16_t nCode;
  const char* pszName;
};

extern const SEntity g_aEntities[];
extern const std::size_t g_nEntities;

}  // namespace NXml
