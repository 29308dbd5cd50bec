/*
 * Hashes order data with SHA-256 while dropping every CR, LF and Ctrl-Z byte. Update splits each
 * block at those bytes, Add gathers short pieces in the 64 KiB buffer and hashes long ones
 * directly, and sFinal flushes what is left before finishing.
 */
#include "ebics/ebicssigneddigest.h"

#include <cstring>

namespace NEbics {
namespace {

bool bIsUnsignedByte(char c) { return c == '\r' || c == '\n' || c == '\x1a'; }

// Prepared pain files hold none of these: their blocks are hashed where they lie.
bool bHasUnsignedBytes(std::string_view s) {
  return std::memchr(s.data(), '\r', s.size()) || std::memchr(s.data(), '\n', s.size()) ||
         std::memchr(s.data(), '\x1a', s.size());
}

}  // namespace

void CSignedBytesDigest::Update(std::string_view sData) {
  if (sData.empty()) return;
  if (!bHasUnsignedBytes(sData)) return Add(sData);
  std::size_t nStart = 0;
  // Each skipped byte ends a span: "a\r\nb" feeds "a", then an empty span, then "b".
  for (std::size_t i = 0; i < sData.size(); ++i) {
    if (!bIsUnsignedByte(sData[i])) continue;
    Add(sData.substr(nStart, i - nStart));
    nStart = i + 1;
  }
  Add(sData.substr(nStart));
}

void CSignedBytesDigest::Add(std::string_view sSpan) {
  // Spans of 16 KiB or more (a quarter of the 64 KiB buffer) go straight to the hash, after a
  // Flush, so the bytes keep their order.
  if (sSpan.size() >= m_aBuffer.size() / 4) {
    Flush();
    m_sha.Update(sSpan);
    return;
  }
  if (m_nBuffered + sSpan.size() > m_aBuffer.size()) Flush();
  std::memcpy(m_aBuffer.data() + m_nBuffered, sSpan.data(), sSpan.size());
  m_nBuffered += sSpan.size();
}

void CSignedBytesDigest::Flush() {
  m_sha.Update(std::string_view(m_aBuffer.data(), m_nBuffered));
  m_nBuffered = 0;
}

std::string CSignedBytesDigest::sFinal() {
  Flush();
  return m_sha.sFinal();
}

std::string CSignedBytesDigest::sOf(std::string_view sData) {
  CSignedBytesDigest digest;
  digest.Update(sData);
  return digest.sFinal();
}

}  // namespace NEbics
