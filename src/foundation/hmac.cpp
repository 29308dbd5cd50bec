// HMAC (RFC 2104): H((K ^ opad) || H((K ^ ipad) || message)) with a 64-byte
// block for every algorithm; a longer key is first replaced by its digest.
#include <cstring>

#include "foundation/hash.h"

namespace CHashGen {

std::vector<std::uint8_t> Hmac(std::uint32_t nAlgorithm, std::string_view sKey, std::string_view sMessage) {
  std::unique_ptr<CHash> pHash = NewHash(nAlgorithm);
  if (!pHash) return {};
  const std::size_t nSize = pHash->nDigestSize();

  std::uint8_t abKey[kHmacBlockSize] = {};
  // A key longer than 64 bytes is replaced by its digest (16, 20 or 32 bytes). Shorter keys, and a
  // key of exactly 64 bytes, are used as they are. All keys are zero-padded to 64 bytes.
  if (sKey.size() > kHmacBlockSize) {
    const std::uint8_t* p = pHash->pComputeDigest(sKey.data(), sKey.size());
    if (!p) return {};
    std::memcpy(abKey, p, nSize);
  } else if (!sKey.empty()) {
    std::memcpy(abKey, sKey.data(), sKey.size());
  }

  std::string sInner(kHmacBlockSize, '\0');
  for (std::size_t i = 0; i < kHmacBlockSize; ++i) sInner[i] = static_cast<char>(abKey[i] ^ 0x36);
  sInner.append(sMessage.data() ? sMessage.data() : "", sMessage.size());
  // Reset clears any too-long flag left by hashing the key, so a later failure comes from this
  // message alone.
  pHash->Reset();
  const std::uint8_t* pInner = pHash->pComputeDigest(sInner.data(), sInner.size());
  if (!pInner) return {};

  std::string sOuter(kHmacBlockSize, '\0');
  for (std::size_t i = 0; i < kHmacBlockSize; ++i) sOuter[i] = static_cast<char>(abKey[i] ^ 0x5c);
  // pInner points into the object's digest buffer, which Reset zeroes. So the inner digest must be
  // copied here, before the next Reset.
  sOuter.append(reinterpret_cast<const char*>(pInner), nSize);
  pHash->Reset();
  const std::uint8_t* pOuter = pHash->pComputeDigest(sOuter.data(), sOuter.size());
  if (!pOuter) return {};
  return std::vector<std::uint8_t>(pOuter, pOuter + nSize);
}

// Key and message end at their first NUL, and a null pointer counts as empty.
std::vector<std::uint8_t> pHmac(std::uint32_t nAlgorithm, const char* pszKey, const char* pszMessage) {
  return Hmac(nAlgorithm, pszKey ? std::string_view(pszKey) : std::string_view(),
              pszMessage ? std::string_view(pszMessage) : std::string_view());
}

}  // namespace CHashGen
