// The SHA-256 that an A005 order signature covers: the order data with CR,
// LF and Ctrl-Z left out, so that line-end conversions on the way do not
// break the signature. Fed block by block, it never needs a copy of the data.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "crypto/digest.h"

namespace NEbics {

class CSignedBytesDigest {
 public:
  void Update(std::string_view sData);
  // The 32 raw bytes of everything fed so far; the object then starts over.
  std::string sFinal();
  // The digest of data at hand in one piece.
  static std::string sOf(std::string_view sData);

 private:
  void Add(std::string_view sSpan);
  void Flush();

  NCrypto::CSha256 m_sha;
  // Short spans between line ends are gathered before they are hashed.
  std::array<char, 64 * 1024> m_aBuffer;
  std::size_t m_nBuffered = 0;
};

}  // namespace NEbics
