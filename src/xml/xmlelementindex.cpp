/*
 * Keeps element records in pages addressed by index, with slot 0 reserved for the document. The
 * first page starts at 64 entries and doubles up to kPageSize; later entries go into added
 * full-size pages, so an index keeps naming the same record even when the first page is
 * reallocated. Freed slots are chained through iNext into a free list that iNew uses before
 * growing. Shift keeps stored offsets in step after the text is edited at one place.
 */
#include "xml/xmlelementindex.h"

#include <algorithm>
#include <cstring>

namespace NXml {

namespace {
// Small documents (SOAP envelopes) should not pay for a full page.
constexpr std::uint32_t kFirstCapacity = 64;
}  // namespace

// Clear creates the first page and slot 0.
CElementIndex::CElementIndex() { Clear(); }

CElementIndex::CElementIndex(const CElementIndex& o) { *this = o; }

// Each page is allocated afresh at the source's capacity and copied whole, unused slots included,
// so a copy never shares pages with its source.
CElementIndex& CElementIndex::operator=(const CElementIndex& o) {
  if (this == &o) return *this;
  m_apPages.clear();
  for (std::size_t p = 0; p < o.m_apPages.size(); ++p) {
    std::uint32_t nCapacity = p == 0 ? o.m_nFirstPageCapacity : kPageSize;
    m_apPages.emplace_back(new SElement[nCapacity]);
    std::memcpy(m_apPages.back().get(), o.m_apPages[p].get(), sizeof(SElement) * nCapacity);
  }
  m_nFirstPageCapacity = o.m_nFirstPageCapacity;
  m_nUsed = o.m_nUsed;
  m_iFreeList = o.m_iFreeList;
  return *this;
}

// Keeps the first page at whatever capacity it reached and drops the others. Slot 0 is reset and
// the free list emptied.
void CElementIndex::Clear() {
  if (m_apPages.size() > 1) m_apPages.resize(1);
  if (m_apPages.empty()) {
    m_apPages.emplace_back(new SElement[kFirstCapacity]);
    m_nFirstPageCapacity = kFirstCapacity;
  }
  m_apPages[0][0] = SElement{};
  m_nUsed = 1;
  m_iFreeList = 0;
}

// Below kPageSize entries, the first page doubles (for example 64 to 128) and its used entries are
// copied over; after that, a new full page is appended.
void CElementIndex::Grow() {
  if (m_nUsed < kPageSize) {
    std::uint32_t nCapacity = std::min(m_nFirstPageCapacity * 2, kPageSize);
    std::unique_ptr<SElement[]> p(new SElement[nCapacity]);
    std::memcpy(p.get(), m_apPages[0].get(), sizeof(SElement) * m_nUsed);
    m_apPages[0] = std::move(p);
    m_nFirstPageCapacity = nCapacity;
  } else {
    m_apPages.emplace_back(new SElement[kPageSize]);
  }
}

// Returns 0, the same as "none", once every 32-bit index is used. Each slot handed out is reset.
std::uint32_t CElementIndex::iNew() {
  std::uint32_t i;
  if (m_iFreeList) {
    i = m_iFreeList;
    m_iFreeList = (*this)[i].iNext;
  } else {
    if (m_nUsed == 0xFFFFFFFFu) return 0;
    bool bFull = m_nUsed < kPageSize ? m_nUsed == m_nFirstPageCapacity : (m_nUsed & (kPageSize - 1)) == 0;
    if (bFull) Grow();
    i = m_nUsed++;
  }
  (*this)[i] = SElement{};
  return i;
}

// The free mark makes Shift skip the slot; the slot is pushed onto the free list through iNext.
void CElementIndex::Free(std::uint32_t i) {
  SElement& e = (*this)[i];
  e = SElement{};
  e.dwTagInfo = kElemFree;
  e.iNext = m_iFreeList;
  m_iFreeList = i;
}

std::size_t CElementIndex::nBytes() const {
  std::size_t nPages = m_apPages.size();
  return sizeof(SElement) * (m_nFirstPageCapacity + (nPages - 1) * std::size_t{kPageSize});
}

// Adjusts offsets after nRemoved bytes at nPos became nInserted bytes. The unsigned delta wraps,
// so adding it shrinks offsets after a removal. Replacing 2 bytes at 10 with 5 moves an element
// starting at 12 to 15 and grows one spanning 5..20 by 3.
void CElementIndex::Shift(std::uint32_t nPos, std::uint32_t nRemoved, std::uint32_t nInserted) {
  const std::uint32_t nDelta = nInserted - nRemoved;  // modulo 2^32
  const std::uint32_t nAfter = nPos + nRemoved;
  for (std::size_t p = 0; p < m_apPages.size(); ++p) {
    SElement* pe = m_apPages[p].get();
    // Slot 0, the document, is skipped.
    std::uint32_t nFirst = p == 0 ? 1 : 0;
    std::uint32_t nLast =
        p + 1 < m_apPages.size() ? kPageSize : m_nUsed - static_cast<std::uint32_t>(p << kPageBits);
    for (std::uint32_t k = nFirst; k < nLast; ++k) {
      SElement& e = pe[k];
      if (e.dwTagInfo & kElemFree) continue;
      if (e.nStart >= nAfter) {
        e.nStart += nDelta;
      } else if (e.nStart < nPos && e.nEnd() >= nAfter && e.nEnd() > nPos) {
        e.nLength += nDelta;
      } else if (e.nStart < nPos && e.nEnd() > nPos) {
        // It ends inside the replaced bytes (an element never closed runs to
        // the end of the text): it keeps what is left before them.
        e.nLength = nPos - e.nStart;
      }
    }
  }
}

}  // namespace NXml
