// zlib streams (RFC 1950): one-shot compression with libdeflate, compression
// in pieces for data too large to gather, streaming inflation with zlib under
// an output cap, so that a small hostile input cannot expand without bound.
// Data are the bytes given: a text meant to be sent as UTF-8 is converted by
// the caller before it is compressed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "crypto/cryptoobject.h"

namespace NCrypto {

class CCompressor : public CCryptoObject {
 public:
  static constexpr std::uint64_t kDefaultMaxOutput = 1ull << 30;  // 1 GiB
  // Ratio output/input beyond which inflation stops once the output passes
  // kRatioFloor; zlib's own maximum is about 1032, so real data stays below.
  static constexpr std::uint32_t kDefaultMaxRatio = 1000;
  static constexpr std::uint64_t kRatioFloor = 64ull << 20;
  // Data up to this size are compressed in pieces by gathering them and
  // compressing them in one go (libdeflate, about twice as fast as zlib's
  // streaming deflate at the same level); beyond it zlib streams them.
  static constexpr std::uint64_t kGatherLimit = 16ull << 20;

  CCompressor();
  ~CCompressor();
  CCompressor(const CCompressor&) = delete;
  CCompressor& operator=(const CCompressor&) = delete;

  // Compression level 1..12 (libdeflate's scale; 6 by default).
  void SetLevel(int nLevel) { m_nLevel = nLevel; }
  // Largest inflated size accepted; 0 means the default.
  void SetMaxOutput(std::uint64_t nBytes) { m_nMaxOutput = nBytes ? nBytes : kDefaultMaxOutput; }
  // 0 switches the ratio check off.
  void SetMaxRatio(std::uint32_t nRatio) { m_nMaxRatio = nRatio; }
  // Large streams are inflated by libdeflate in one pass, several times
  // faster than zlib's streaming, whenever that gives what zlib would; off,
  // only zlib runs (the tests compare both).
  void SetWholeInflation(bool bOn) { m_bWholeInflation = bOn; }

  bool bCompress(std::string_view sData, std::string& sOut);
  bool bCompressToBase64(std::string_view sData, std::string& sBase64);
  // Compression in pieces: one zlib stream of everything appended between
  // bBeginStream and bFinishStream. Compressed bytes are appended to sOut as
  // they come; the caller may take them away between calls. nExpectedSize
  // (0: unknown) avoids gathering data known to pass kGatherLimit. A failed
  // call ends the stream.
  bool bBeginStream(std::uint64_t nExpectedSize = 0);
  bool bAppendStream(std::string_view sData, std::string& sOut);
  bool bFinishStream(std::string& sOut);
  // Fails on a corrupt or truncated stream and when the output would pass
  // the cap or the ratio limit (sOut is then empty). Bytes after the end of
  // the stream are ignored.
  bool bDecompress(std::string_view sData, std::string& sOut);
  bool bDecompressFromBase64(std::string_view sBase64, std::string& sOut);

 private:
  bool _bInflateWhole(std::string_view sData, std::string& sOut);
  bool _bStartDeflate();
  bool _bDeflate(std::string_view sData, bool bFinish, std::string& sOut);

  struct SStream;
  std::unique_ptr<SStream> m_pStream;

  bool m_bWholeInflation = true;
  int m_nLevel = 6;
  std::uint64_t m_nMaxOutput = kDefaultMaxOutput;
  std::uint32_t m_nMaxRatio = kDefaultMaxRatio;
};

}  // namespace NCrypto
