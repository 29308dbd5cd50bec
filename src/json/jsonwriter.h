// Writing a JSON tree (or one subtree) back as text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "json/jsonnode.h"

namespace NJSON {

// Appends node nNode and its subtree, without the node's own name. Indented
// form: one tab per level, "\r\n" after each opening bracket and member, and
// ": " after names. Empty arrays and objects are written "[]" and "{}".
void WriteJson(const CJsonTree& tree, std::uint32_t nNode, bool bIndent, std::string& sOut);

// A text or a member name between double quotes, escaped as JSON.
void AppendQuoted(std::string& sOut, std::string_view sText);
// With recorded decimals: fixed notation with that many digits; without:
// the shortest form that reads back to the same double. Not finite: null.
void AppendDouble(std::string& sOut, double d, std::uint32_t dwDecimals);

}  // namespace NJSON
