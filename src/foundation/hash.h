// Message digests of our own (MD5, SHA-1, SHA-256) behind CHashGen::CHash, a
// digest holder made on first use, and HMAC over them. Outputs are raw bytes.
// Objects are not thread-safe; use one per thread.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CHashGen {

inline constexpr std::uint32_t kHashMD5 = 0;
inline constexpr std::uint32_t kHashSHA1 = 1;
inline constexpr std::uint32_t kHashSHA2_256 = 2;
inline constexpr std::size_t kHmacBlockSize = 64;

class CHash {
 public:
  virtual ~CHash();  // slot 0
  // Slot 1: hashes the whole message with the standard padding; returns the
  // digest buffer (nDigestSize() bytes, owned by this object), or null once
  // the 64-bit bit counter has overflowed. The state is initial again after.
  virtual const std::uint8_t* pComputeDigest(const void* pData, std::size_t nLength) = 0;
  virtual void vInitState() = 0;  // slot 2

  std::uint32_t nDigestSize() const { return m_nDigestSize; }
  const std::uint8_t* pDigest() const { return m_abDigest.data(); }
  bool bTooLong() const { return m_bTooLong; }
  // Zeroes the digest, clears the too-long flag and sets the initial state.
  void Reset();

  CHash(const CHash&) = delete;
  CHash& operator=(const CHash&) = delete;

 protected:
  explicit CHash(std::uint32_t nDigestSize) : m_nDigestSize(nDigestSize) {}
  std::uint8_t* pDigestBuffer() { return m_abDigest.data(); }
  // Adds nLength bytes to a 64-bit bit counter; sets the flag on overflow.
  bool bCountBits(std::uint64_t& nBits, std::size_t nLength);

 private:
  std::uint32_t m_nDigestSize;
  std::array<std::uint8_t, 32> m_abDigest{};
  bool m_bTooLong = false;
};

class CHashMD5 final : public CHash {
 public:
  CHashMD5();
  const std::uint8_t* pComputeDigest(const void* pData, std::size_t nLength) override;
  void vInitState() override;

 private:
  std::array<std::uint32_t, 4> m_aState{};
  std::uint64_t m_nBits = 0;
  std::array<std::uint8_t, 64> m_abBlock{};
};

class CHashSHA1 final : public CHash {
 public:
  CHashSHA1();
  const std::uint8_t* pComputeDigest(const void* pData, std::size_t nLength) override;
  void vInitState() override;

 private:
  std::array<std::uint32_t, 5> m_aState{};
  std::uint64_t m_nBits = 0;
  std::array<std::uint8_t, 64> m_abBlock{};
};

class CHashSHA2_256 final : public CHash {
 public:
  CHashSHA2_256();
  // Starts afresh in every call.
  const std::uint8_t* pComputeDigest(const void* pData, std::size_t nLength) override;
  void vInitState() override {}
};

// The algorithm code and its object, made on first use.
struct SDigestHolder {
  std::uint32_t nAlgorithm = kHashMD5;
  std::unique_ptr<CHash> pHash;
};

// A new object for an algorithm code, in its initial state; null for other codes.
std::unique_ptr<CHash> NewHash(std::uint32_t nAlgorithm);
// Creates the holder's object (false for an unknown code).
bool MakeHash(SDigestHolder& holder);
// Digest of a NUL-terminated text (without the NUL) or of bytes; null when the
// code is unknown. Creates the object when needed.
const std::uint8_t* pHashText(SDigestHolder& holder, const char* pszText);
const std::uint8_t* pHashBytes(SDigestHolder& holder, const void* pData, std::size_t nLength);
// 16, 20 or 32; 0 for an unknown code.
std::uint32_t nDigestSize(SDigestHolder& holder);
void ResetHash(CHash& hash);

// HMAC (RFC 2104) with a 64-byte block; empty for an unknown code. The text
// form stops at the first NUL of key and message; the byte form takes any bytes.
std::vector<std::uint8_t> pHmac(std::uint32_t nAlgorithm, const char* pszKey, const char* pszMessage);
std::vector<std::uint8_t> Hmac(std::uint32_t nAlgorithm, std::string_view sKey, std::string_view sMessage);

// Convenience: the digest of bytes as raw bytes or lower-case hexadecimal.
std::vector<std::uint8_t> Digest(std::uint32_t nAlgorithm, std::string_view sData);
std::string HexLower(const std::uint8_t* p, std::size_t n);
std::string DigestHex(std::uint32_t nAlgorithm, std::string_view sData);

}  // namespace CHashGen
