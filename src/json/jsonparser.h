// The lenient single-pass JSON parser behind CJSON::bParse.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/jsonnode.h"

namespace NJSON {

struct SParseResult {
  bool bOk = true;
  std::size_t nOffset = 0;    // byte where the fault was seen
  std::uint32_t nReason = 0;  // message number of the fault (jsonerrors.h)
};

// Fills `tree` from `sText` (which may hold NUL bytes). Arrays and objects
// nested deeper than nMaxDepth are refused. On failure the tree is cleared.
SParseResult ParseJson(std::string_view sText, std::uint32_t nMaxDepth, CJsonTree& tree);

}  // namespace NJSON
