// Generated Google Directions-like answers: nested arrays, decimals, escapes.
#pragma once
#include <cstddef>
#include <string>

namespace NJsonBench {

// A deterministic document of about nBytes bytes.
std::string MakeDirections(std::size_t nBytes);

}  // namespace NJsonBench
