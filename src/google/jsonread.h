// Read-only steps over a parsed JSON tree, for answers whose shape is known:
// each step from a missing node gives a missing node, so a read of a deep
// member needs one check at the end.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json.h"

namespace NGoogleApi {

class CJsonRead {
 public:
  CJsonRead(const NJSON::CJsonTree& tree, std::uint32_t nNode) : m_tree(&tree), m_nNode(nNode) {}
  static CJsonRead Root(const NJSON::CJSON& doc) {
    return CJsonRead(doc.tree(), doc.tree().bEmpty() ? NJSON::kNoNode : 0);
  }

  bool bExists() const { return m_nNode != NJSON::kNoNode; }
  bool bIsArray() const { return bExists() && Node().nKind == NJSON::kKindArray; }
  bool bIsObject() const { return bExists() && Node().nKind == NJSON::kKindObject; }
  // The named member of an object.
  CJsonRead operator[](std::string_view sName) const;
  // The element of an array (or the member of an object) at that index.
  CJsonRead operator[](std::uint32_t nIndex) const;
  std::uint32_t nCount() const {
    return bExists() && Node().nKind != NJSON::kKindValue ? Node().nKidCount : 0;
  }
  std::string_view svName() const { return bExists() ? m_tree->svName(Node()) : std::string_view(); }

  // Texts as they are; numbers and booleans in their written form; "" otherwise.
  std::string sText() const;
  // Integers, and decimal numbers or numeric texts cut to an integer; 0 otherwise.
  std::int64_t nInt() const;
  double dNumber() const;

 private:
  const NJSON::CNoeudJSON& Node() const { return m_tree->node(m_nNode); }
  const NJSON::CJsonTree* m_tree;
  std::uint32_t m_nNode;
};

}  // namespace NGoogleApi
