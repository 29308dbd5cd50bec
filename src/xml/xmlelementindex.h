// The element index of an XML document: fixed-size records in pages of 65,536,
// addressed by a 32-bit index (high 16 bits page, low 16 bits record). Index 0
// is the document node, parent of the top-level elements; "no element" is 0 in
// every link. Records never move once their page is full, and a record freed by
// a removal is reused by the next addition.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

namespace NXml {

// Record flags, kept in bits 22 to 24 of dwTagInfo.
inline constexpr std::uint32_t kElemNoEndTag = 1u << 22;  // "<a/>" or never closed
inline constexpr std::uint32_t kElemIllFormed = 1u << 23;
inline constexpr std::uint32_t kElemFree = 1u << 24;  // on the free list

// The top 7 bits hold the length of the tag name as the parse found it, so
// that reading it needs no scan; 0 when not recorded (longer names, added
// elements): readers scan the tag then.
inline constexpr std::uint32_t kNameLengthShift = 25;
inline constexpr std::uint32_t kMaxRecordedNameLength = 127;

// Start tags of 4 MiB or more do not fit: the field then holds this value and
// the element is ill-formed; readers rescan the tag.
inline constexpr std::uint32_t kTagLengthMask = (1u << 22) - 1;

struct SElement {
  std::uint32_t nStart;     // offset of "<" in the text
  std::uint32_t nLength;    // through the end tag (or the start tag when empty)
  std::uint32_t dwTagInfo;  // start-tag length (22 bits) and flags
  std::uint32_t iParent;
  std::uint32_t iFirstChild;
  std::uint32_t iNext;
  std::uint32_t iPrev;

  std::uint32_t nEnd() const { return nStart + nLength; }
  std::uint32_t nTagLength() const { return dwTagInfo & kTagLengthMask; }
  bool bHas(std::uint32_t dwFlag) const { return (dwTagInfo & dwFlag) != 0; }
  std::uint32_t nNameLength() const { return dwTagInfo >> kNameLengthShift; }
  void SetNameLength(std::uint32_t n) {
    dwTagInfo &= (1u << kNameLengthShift) - 1;
    if (n <= kMaxRecordedNameLength) dwTagInfo |= n << kNameLengthShift;
  }
  // A too long tag is stored saturated and marked ill-formed.
  void SetTagLength(std::uint32_t n) {
    dwTagInfo &= ~kTagLengthMask;
    if (n >= kTagLengthMask) {
      dwTagInfo |= kTagLengthMask | kElemIllFormed;
    } else {
      dwTagInfo |= n;
    }
  }
};

class CElementIndex {
 public:
  static constexpr std::uint32_t kPageBits = 16;
  static constexpr std::uint32_t kPageSize = 1u << kPageBits;

  CElementIndex();
  CElementIndex(const CElementIndex& o);
  CElementIndex& operator=(const CElementIndex& o);
  CElementIndex(CElementIndex&&) noexcept = default;
  CElementIndex& operator=(CElementIndex&&) noexcept = default;

  // Back to the document node alone.
  void Clear();
  // A fresh record (all zero but for what the caller sets); 0 when the index
  // is full (2^32 - 1 records).
  std::uint32_t iNew();
  void Free(std::uint32_t i);

  SElement& operator[](std::uint32_t i) { return m_apPages[i >> kPageBits][i & (kPageSize - 1)]; }
  const SElement& operator[](std::uint32_t i) const { return m_apPages[i >> kPageBits][i & (kPageSize - 1)]; }

  // Indexes ever handed out, free ones included (for whole-index walks).
  std::uint32_t nUsed() const { return m_nUsed; }
  bool bValid(std::uint32_t i) const { return i != 0 && i < m_nUsed && !(*this)[i].bHas(kElemFree); }
  std::size_t nBytes() const;

  // Offsets and lengths after text [nPos, nPos + nRemoved) became nInserted
  // bytes: records after it move, records around it grow or shrink.
  void Shift(std::uint32_t nPos, std::uint32_t nRemoved, std::uint32_t nInserted);

 private:
  void Grow();

  std::vector<std::unique_ptr<SElement[]>> m_apPages;
  std::uint32_t m_nFirstPageCapacity = 0;
  std::uint32_t m_nUsed = 0;
  std::uint32_t m_iFreeList = 0;
};

}  // namespace NXml
