// The path language of CJSON::bGoToPath.
//
//   path      = ["/"] step *("/" step)
//   step      = (name | "*") *("[" condition "]")
//   condition = ["@"] name *("/" name) operator literal
//   operator  = "=" | "!=" | "<" | "<=" | ">" | ">=" | "^=" (begins) | "$=" (ends) | "*=" (contains)
//
// A name (and a literal) runs up to one of / [ ] ^ $ * < = > ! ; a part in
// double quotes may hold those, with \" for a quote. "@" on the left of a
// condition only says "member of the candidate" and changes nothing.
// Each step finds the named member of the node reached so far. An array on
// the way stands for each of its elements: every element is tried with the
// rest of the path, and so is every element of an array that a step with
// conditions names. The walk succeeds only when exactly one node matches.
// A literal that reads as a number is compared as a number with a value that
// reads as one; other comparisons ignore case and accents.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/jsonnode.h"

namespace NJSON {

enum class EPathOp : std::uint8_t {
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Begins,
  Ends,
  Contains
};

struct SPathStep;

struct SPathCondition {
  std::vector<SPathStep> aLeft;  // relative path to the compared member
  EPathOp eOp = EPathOp::Equal;
  std::string sLiteral;
};

struct SPathStep {
  std::string sName;
  bool bAny = false;  // "*"
  std::vector<SPathCondition> aConditions;
};

inline constexpr std::size_t kMaxPathSteps = 256;

// False on a syntax error (or more than kMaxPathSteps steps).
bool bParsePath(std::string_view sPath, std::vector<SPathStep>& aSteps);

enum class EPathResult : std::uint8_t { Found, NoMatch, Ambiguous };

// Walks from nStart; nFound is set when the result is Found.
EPathResult FindPath(const CJsonTree& tree, std::uint32_t nStart, const std::vector<SPathStep>& aSteps,
                     std::uint32_t& nFound);

}  // namespace NJSON
