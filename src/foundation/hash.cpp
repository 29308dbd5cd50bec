// The hash base, the digest holder and its helpers.
#include "foundation/hash.h"

#include <cstring>

namespace CHashGen {

CHash::~CHash() = default;

// vInitState is virtual, so each algorithm restores its own chaining values here.
void CHash::Reset() {
  m_abDigest.fill(0);
  m_bTooLong = false;
  vInitState();
}

// The largest byte count that still fits is (UINT64_MAX - nBits) / 8. With nBits 0, that is just
// under 2^61 bytes. Once the flag is set, every later call fails until Reset clears it.
bool CHash::bCountBits(std::uint64_t& nBits, std::size_t nLength) {
  if (m_bTooLong) return false;
  const std::uint64_t nMaxBytes = (UINT64_MAX - nBits) / 8;
  if (static_cast<std::uint64_t>(nLength) > nMaxBytes) {
    m_bTooLong = true;
    return false;
  }
  nBits += static_cast<std::uint64_t>(nLength) * 8;
  return true;
}

std::unique_ptr<CHash> NewHash(std::uint32_t nAlgorithm) {
  switch (nAlgorithm) {
    case kHashMD5:
      return std::make_unique<CHashMD5>();
    case kHashSHA1:
      return std::make_unique<CHashSHA1>();
    case kHashSHA2_256:
      return std::make_unique<CHashSHA2_256>();
    default:
      return nullptr;
  }
}

// The object from NewHash is already in its initial state, so calling vInitState again changes
// nothing.
bool MakeHash(SDigestHolder& holder) {
  holder.pHash = NewHash(holder.nAlgorithm);
  if (holder.pHash) holder.pHash->vInitState();
  return holder.pHash != nullptr;
}

// The object is made once and kept in the holder for later calls. The returned pointer points into
// that object's digest buffer and is overwritten by the next digest.
const std::uint8_t* pHashBytes(SDigestHolder& holder, const void* pData, std::size_t nLength) {
  if (!holder.pHash && !MakeHash(holder)) return nullptr;
  // Null data is hashed as the empty message, whatever nLength says.
  return holder.pHash->pComputeDigest(pData ? pData : "", pData ? nLength : 0);
}

const std::uint8_t* pHashText(SDigestHolder& holder, const char* pszText) {
  return pHashBytes(holder, pszText, pszText ? std::strlen(pszText) : 0);
}

std::uint32_t nDigestSize(SDigestHolder& holder) {
  if (!holder.pHash && !MakeHash(holder)) return 0;
  return holder.pHash->nDigestSize();
}

void ResetHash(CHash& hash) { hash.Reset(); }

// The digest is copied out because its buffer belongs to pHash, which is destroyed on return. An
// unknown code or a bit-count overflow gives an empty vector.
std::vector<std::uint8_t> Digest(std::uint32_t nAlgorithm, std::string_view sData) {
  std::unique_ptr<CHash> pHash = NewHash(nAlgorithm);
  if (!pHash) return {};
  const std::uint8_t* p = pHash->pComputeDigest(sData.data() ? sData.data() : "", sData.size());
  if (!p) return {};
  return std::vector<std::uint8_t>(p, p + pHash->nDigestSize());
}

// The high nibble comes first, so 0x3A becomes "3a".
std::string HexLower(const std::uint8_t* p, std::size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}

// An unknown code hashes nothing and gives "".
std::string DigestHex(std::uint32_t nAlgorithm, std::string_view sData) {
  std::vector<std::uint8_t> ab = Digest(nAlgorithm, sData);
  return HexLower(ab.data(), ab.size());
}

}  // namespace CHashGen
