// Merkle-Damgard driver shared by MD5 and SHA-1/SHA-256: full 64-byte blocks,
// then the 0x80 byte, zeros and the 64-bit bit length (little-endian for MD5,
// big-endian for SHA).
#pragma once
#include <cstdint>
#include <cstring>

namespace CHashGen::NDetail {

// nBits must already count the whole message and abBlock must hold 64 bytes. With 55 bytes left,
// 0x80 goes at 55 and the length fits in bytes 56 to 63 of one block. With 60 left, the length no
// longer fits, so the padded block goes out first and a second all-zero block carries the length.
template <typename FBlock>
void HashPadded(const std::uint8_t* p, std::size_t n, std::uint64_t nBits, bool bBigEndianLength,
                std::uint8_t* abBlock, FBlock block) {
  for (; n >= 64; p += 64, n -= 64) block(p);
  std::memset(abBlock, 0, 64);
  if (n) std::memcpy(abBlock, p, n);
  abBlock[n] = 0x80;
  if (n >= 56) {
    block(abBlock);
    std::memset(abBlock, 0, 64);
  }
  for (int i = 0; i < 8; ++i) {
    // Big-endian puts the most significant byte at 56, and little-endian puts it at 63.
    const int nShift = bBigEndianLength ? 56 - 8 * i : 8 * i;
    abBlock[56 + i] = static_cast<std::uint8_t>(nBits >> nShift);
  }
  block(abBlock);
}

// n must be from 1 to 31; a shift by 32 is undefined for a 32-bit value.
inline std::uint32_t Rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline std::uint32_t LoadBE(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline std::uint32_t LoadLE(const std::uint8_t* p) {
  return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}
inline void StoreBE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline void StoreLE(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace CHashGen::NDetail
