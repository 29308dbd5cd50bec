// SHA-1 (FIPS 180-4).
#include "foundation/hash.h"
#include "foundation/hashpadding.h"

namespace CHashGen {
namespace {

using namespace NDetail;

// The first 16 schedule words are the block read big-endian. Each later word is the XOR of four
// earlier words rotated left by 1, giving 80 in all.
void Sha1Block(std::array<std::uint32_t, 5>& h, const std::uint8_t* p) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = LoadBE(p + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  // There are four rounds of 20 steps. Steps 20 to 39 and 60 to 79 use the same parity function
  // but different constants.
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5a827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ed9eba1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ c ^ d;
      k = 0xca62c1d6;
    }
    const std::uint32_t t = Rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = t;
  }
  // The block's result is added back into the chaining state, not stored over it.
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

}  // namespace

CHashSHA1::CHashSHA1() : CHash(20) { vInitState(); }

void CHashSHA1::vInitState() {
  m_aState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  m_nBits = 0;
}

// The length is counted before padding because HashPadded writes m_nBits into the final block.
// Since m_nBits restarts at zero after each digest, every call hashes one whole message.
const std::uint8_t* CHashSHA1::pComputeDigest(const void* pData, std::size_t nLength) {
  if (!pData) nLength = 0;  // nothing to read
  if (!bCountBits(m_nBits, nLength)) return nullptr;
  HashPadded(static_cast<const std::uint8_t*>(pData ? pData : ""), nLength, m_nBits, true, m_abBlock.data(),
             [this](const std::uint8_t* p) { Sha1Block(m_aState, p); });
  for (int i = 0; i < 5; ++i) StoreBE(pDigestBuffer() + 4 * i, m_aState[i]);
  // Resetting the state after the digest lets the next call start a new message. The digest buffer
  // keeps this result until then.
  vInitState();
  return pDigest();
}

}  // namespace CHashGen
