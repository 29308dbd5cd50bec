/*
 * Lookups and value reads of CJsonRead. Each lookup scans the current node's kids and returns a
 * new reader on the kid it finds, or on kNoNode when there is none, so a chain of lookups ends in
 * a missing node instead of failing. The value readers turn a value node into text or a number,
 * and give "" or 0 for a missing node or a container.
 */
#include "google/jsonread.h"

#include <charconv>
#include <cstdlib>

namespace NGoogleApi {

using NJSON::EValueType;

CJsonRead CJsonRead::operator[](std::string_view sName) const {
  if (!bIsObject()) return CJsonRead(*m_tree, NJSON::kNoNode);
  const NJSON::CNoeudJSON& n = Node();
  for (std::uint32_t i = 0; i < n.nKidCount; ++i) {
    std::uint32_t nKid = m_tree->nKid(n, i);
    // A linear scan; when names repeat, the first one wins.
    if (m_tree->svName(m_tree->node(nKid)) == sName) return CJsonRead(*m_tree, nKid);
  }
  return CJsonRead(*m_tree, NJSON::kNoNode);
}

CJsonRead CJsonRead::operator[](std::uint32_t nIndex) const {
  if (nIndex >= nCount()) return CJsonRead(*m_tree, NJSON::kNoNode);
  return CJsonRead(*m_tree, m_tree->nKid(Node(), nIndex));
}

std::string CJsonRead::sText() const {
  if (!bExists() || Node().nKind != NJSON::kKindValue) return {};
  const NJSON::CNoeudJSON& n = Node();
  switch (n.eType) {
    case EValueType::Text:
    case EValueType::NumberText:
      return std::string(m_tree->svText(n));
    case EValueType::Bool:
      return n.value.b ? "true" : "false";
    case EValueType::Int64:
      return std::to_string(n.value.n);
    case EValueType::Double: {
      char buf[64];
      // Without a format, to_chars gives the shortest text that reads back to the same double,
      // e.g. 0.1 gives "0.1".
      auto r = std::to_chars(buf, buf + sizeof buf, n.value.d);
      return std::string(buf, r.ptr);
    }
    default:
      return {};
  }
}

double CJsonRead::dNumber() const {
  if (!bExists() || Node().nKind != NJSON::kKindValue) return 0;
  const NJSON::CNoeudJSON& n = Node();
  switch (n.eType) {
    case EValueType::Int64:
      return static_cast<double>(n.value.n);
    case EValueType::Double:
      return n.value.d;
    case EValueType::Text:
      // strtod reads the leading number and ignores the rest: "12abc" gives 12 and "abc" gives 0.
      return std::strtod(std::string(m_tree->svText(n)).c_str(), nullptr);
    default:
      return 0;
  }
}

std::int64_t CJsonRead::nInt() const {
  if (bExists() && Node().nKind == NJSON::kKindValue && Node().eType == EValueType::Int64)
    return Node().value.n;
  // Integers are returned directly, so values above 2^53 keep every digit; every other kind goes
  // through dNumber.
  double d = dNumber();
  // The negated test also rejects NaN. Values outside about ±9.2e18 give 0, and the rest are cut
  // toward zero, so -2.9 gives -2.
  if (!(d > -9.2e18 && d < 9.2e18)) return 0;
  return static_cast<std::int64_t>(d);
}

}  // namespace NGoogleApi
