// Storage of a parsed JSON tree: one flat array of nodes in document order
// (the root first), children kept as contiguous index ranges, and one copy of
// the input text in which names and texts were decoded in place and
// NUL-terminated. No node owns a heap block of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace NJSON {

inline constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;
inline constexpr std::uint32_t kNoDecimals = 0xFFFFFFFFu;  // decimals not recorded

// Node kinds, as the cursor reports them.
inline constexpr std::uint32_t kKindValue = 0;
inline constexpr std::uint32_t kKindArray = 1;
inline constexpr std::uint32_t kKindObject = 2;

// The form of a value node's value.
enum class EValueType : std::uint8_t {
  Null,
  Bool,
  Int64,
  Double,      // decimals recorded in dwDecimals
  Text,        // quoted or bare text
  NumberText,  // an integer too large for 64 bits: kept as its digits, written bare
};

// One node. Names and texts are (offset, length) pairs into the tree's buffer.
struct CNoeudJSON {
  std::uint32_t nParent = kNoNode;
  std::uint32_t nFirstKid = 0;  // into CJsonTree::aKids
  std::uint32_t nKidCount = 0;
  std::uint32_t nIndexInParent = 0;
  std::uint32_t nNameOffset = 0;
  std::uint32_t nNameLength = 0;
  std::uint32_t dwDecimals = kNoDecimals;
  std::uint8_t nKind = kKindValue;
  EValueType eType = EValueType::Null;
  union {
    std::int64_t n;
    double d;
    bool b;
    struct {
      std::uint32_t nOffset;
      std::uint32_t nLength;
    } text;
  } value{};
};

class CJsonTree {
 public:
  bool bEmpty() const { return aNodes.empty(); }
  void Clear() {
    pBuffer.reset();
    nBufferLength = 0;
    aNodes.clear();
    aKids.clear();
  }

  const CNoeudJSON& node(std::uint32_t n) const { return aNodes[n]; }
  std::uint32_t nKid(const CNoeudJSON& parent, std::uint32_t i) const { return aKids[parent.nFirstKid + i]; }
  const char* pszName(const CNoeudJSON& nd) const { return pBuffer.get() + nd.nNameOffset; }
  std::string_view svName(const CNoeudJSON& nd) const {
    return {pBuffer.get() + nd.nNameOffset, nd.nNameLength};
  }
  const char* pszText(const CNoeudJSON& nd) const { return pBuffer.get() + nd.value.text.nOffset; }
  std::string_view svText(const CNoeudJSON& nd) const {
    return {pBuffer.get() + nd.value.text.nOffset, nd.value.text.nLength};
  }
  bool bHasText(const CNoeudJSON& nd) const {
    return nd.nKind == kKindValue && (nd.eType == EValueType::Text || nd.eType == EValueType::NumberText);
  }

  // Input copy plus a terminating NUL; offset nBufferLength is always "".
  std::unique_ptr<char[]> pBuffer;
  std::size_t nBufferLength = 0;
  std::vector<CNoeudJSON> aNodes;
  std::vector<std::uint32_t> aKids;
};

}  // namespace NJSON
