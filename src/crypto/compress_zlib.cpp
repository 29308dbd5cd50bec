#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "crypto/base64.h"
#include "crypto/compress.h"

namespace NCrypto {
namespace {
using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;
constexpr std::size_t kChunk = 256 * 1024;

// Next size of the output string, which inflation fills in place. Each
// growth copies what is there and zero-fills the rest, so after a first
// buffer (up to 1 MiB) the string jumps to the size the ratio seen so far
// predicts for the whole input, plus a twelfth (a stream's first blocks compress worse
// than the rest). A ratio beyond what documents reach (a bomb, or runs of
// one byte) only doubles it, so that memory follows what is really inflated.
std::size_t nNextOutputSize(std::size_t nSize, std::size_t nOut, std::uint64_t nInUsed, std::size_t nInTotal,
                            std::uint64_t nLimit) {
  constexpr std::uint64_t kTrustedRatio = 64;
  std::uint64_t n = nSize ? 2 * std::uint64_t{nSize}
                          : std::clamp<std::uint64_t>(4 * std::uint64_t{nInTotal}, kChunk, 4 * kChunk);
  if (nOut && nInUsed && nOut / nInUsed <= kTrustedRatio) {
    double dWhole = static_cast<double>(nOut) * static_cast<double>(nInTotal) / static_cast<double>(nInUsed);
    std::uint64_t nPredicted = static_cast<std::uint64_t>(dWhole + dWhole / 12) + kChunk;
    n = std::max<std::uint64_t>(nPredicted, nSize + nSize / 4);
  }
  n = std::min(n, nLimit);
  return static_cast<std::size_t>(std::max<std::uint64_t>(n, nOut + kChunk));
}

constexpr std::size_t kHeader = 2, kTrailer = 4;  // zlib's wrapping of the deflate data

std::uint32_t nBigEndian32(const char* p) {
  const auto* q = reinterpret_cast<const unsigned char*>(p);
  return std::uint32_t{q[0]} << 24 | std::uint32_t{q[1]} << 16 | std::uint32_t{q[2]} << 8 | q[3];
}

// What zlib's wrapped mode says of the header bytes (RFC 1950), in its own
// words and order; empty when inflation may start.
std::string sHeaderFault(std::string_view s) {
  if (s.size() < kHeader) return "flux zlib tronqué";
  const auto nCmf = static_cast<unsigned char>(s[0]), nFlg = static_cast<unsigned char>(s[1]);
  if ((nCmf << 8 | nFlg) % 31 != 0) return "flux zlib invalide: incorrect header check";
  if ((nCmf & 0x0f) != Z_DEFLATED) return "flux zlib invalide: unknown compression method";
  if ((nCmf >> 4) + 8 > MAX_WBITS) return "flux zlib invalide: invalid window size";
  // A preset dictionary: zlib wants its 4-byte id, then asks for it.
  if (nFlg & 0x20)
    return s.size() < kHeader + 4 ? "flux zlib tronqué"
                                  : "flux zlib invalide: " + std::to_string(Z_NEED_DICT);
  return "";
}
}  // namespace

// A stream under way: the data gathered so far, or zlib's deflate state once
// the data are known to be too large to gather.
// zlib runs raw: the wrapping is written here, with the Adler-32 taken by
// libdeflate, several times faster than zlib's own (as for inflation).
struct CCompressor::SStream {
  bool bOpen = false;
  bool bZlib = false;
  bool bHeaderDue = false;
  std::uint32_t nAdler = 1;
  std::string sGathered;
  z_stream zs{};
  std::unique_ptr<char[]> pOut;

  void End() {
    if (bZlib) deflateEnd(&zs);
    bZlib = false;
    bOpen = false;
    std::string().swap(sGathered);
    pOut.reset();
  }
};

CCompressor::CCompressor() : m_pStream(std::make_unique<SStream>()) {}

CCompressor::~CCompressor() { m_pStream->End(); }

bool CCompressor::bCompress(std::string_view sData, std::string& sOut) {
  BeginCall();
  sOut.clear();
  int nLevel = std::clamp(m_nLevel, 1, 12);
  Compressor c(libdeflate_alloc_compressor(nLevel), &libdeflate_free_compressor);
  if (!c) return Fail("compresseur zlib indisponible (mémoire)");
  // The bound is about the input's size, but only the compressed bytes are
  // ever written: left uninitialised, the rest of the buffer never becomes
  // resident, where a zero-filled string would double an upload's memory.
  const std::size_t nBound = libdeflate_zlib_compress_bound(c.get(), sData.size());
  std::unique_ptr<char[]> pBuffer(new char[nBound]);
  std::size_t n = libdeflate_zlib_compress(c.get(), sData.data(), sData.size(), pBuffer.get(), nBound);
  if (n == 0) return Fail("compression zlib impossible");
  sOut.assign(pBuffer.get(), n);
  return true;
}

bool CCompressor::bBeginStream(std::uint64_t nExpectedSize) {
  BeginCall();
  m_pStream->End();
  m_pStream->bOpen = true;
  if (nExpectedSize > kGatherLimit) return _bStartDeflate();
  // Room for some growth (a text that becomes UTF-8) without a copy; pages
  // never written do not become resident.
  if (nExpectedSize) m_pStream->sGathered.reserve(std::min(nExpectedSize + nExpectedSize / 4, kGatherLimit));
  return true;
}

namespace {
// The two header bytes zlib writes for a level (RFC 1950: 32K window, the
// level class in FLEVEL, a multiple of 31).
std::string sZlibHeader(int nLevel) {
  unsigned nLevelClass = nLevel < 2 ? 0 : nLevel < 6 ? 1 : nLevel == 6 ? 2 : 3;
  unsigned nHeader = (Z_DEFLATED + ((MAX_WBITS - 8) << 4)) << 8 | nLevelClass << 6;
  nHeader += 31 - nHeader % 31;
  return {static_cast<char>(nHeader >> 8), static_cast<char>(nHeader & 0xff)};
}

// zlib takes levels 1..9, and its streaming deflate is about twice as slow as
// libdeflate at the same level: one level lower keeps a large upload near the
// one-shot cost (100 MB of payment XML: 0.58 s instead of 0.73 s) for about 5%
// more output. libdeflate's higher levels are zlib's best.
int nStreamLevel(int nLevel) { return std::clamp(nLevel - 1, 1, 9); }
}  // namespace

bool CCompressor::_bStartDeflate() {
  SStream& st = *m_pStream;
  st.zs = z_stream{};
  if (deflateInit2(&st.zs, nStreamLevel(m_nLevel), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    st.End();
    return Fail("compresseur zlib indisponible (mémoire)");
  }
  st.bZlib = true;
  st.bHeaderDue = true;
  st.nAdler = 1;
  st.pOut.reset(new char[kChunk]);
  return true;
}

// Runs deflate over sData (all of it: zlib keeps what it cannot yet emit)
// and appends what comes out to sOut.
bool CCompressor::_bDeflate(std::string_view sData, bool bFinish, std::string& sOut) {
  SStream& st = *m_pStream;
  if (st.bHeaderDue) {
    sOut += sZlibHeader(nStreamLevel(m_nLevel));
    st.bHeaderDue = false;
  }
  // libdeflate starts over on a null buffer: nothing to add is left out.
  if (!sData.empty()) st.nAdler = libdeflate_adler32(st.nAdler, sData.data(), sData.size());
  std::size_t nLeft = sData.size();
  st.zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sData.data()));
  for (;;) {
    // avail_in is 32 bits wide: at most 1 GiB at a time.
    if (st.zs.avail_in == 0 && nLeft) {
      st.zs.avail_in = static_cast<uInt>(std::min<std::size_t>(nLeft, 1u << 30));
      nLeft -= st.zs.avail_in;
    }
    const bool bLastInput = nLeft == 0;
    st.zs.next_out = reinterpret_cast<Bytef*>(st.pOut.get());
    st.zs.avail_out = kChunk;
    int rc = deflate(&st.zs, bFinish && bLastInput ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) {
      st.End();
      return Fail("compression zlib impossible");
    }
    sOut.append(st.pOut.get(), kChunk - st.zs.avail_out);
    if (rc == Z_STREAM_END) {
      for (int nShift = 24; nShift >= 0; nShift -= 8) sOut += static_cast<char>(st.nAdler >> nShift & 0xff);
      return true;
    }
    // Without Z_FINISH, a full output buffer may hide more output.
    if (!bFinish && bLastInput && st.zs.avail_in == 0 && st.zs.avail_out != 0) return true;
  }
}

bool CCompressor::bAppendStream(std::string_view sData, std::string& sOut) {
  BeginCall();
  SStream& st = *m_pStream;
  if (!st.bOpen) return Fail("compression zlib: flux non commencé");
  if (!st.bZlib && st.sGathered.size() + sData.size() <= kGatherLimit) {
    st.sGathered.append(sData);
    return true;
  }
  if (!st.bZlib) {
    // Too large to gather after all: what was gathered goes first.
    if (!_bStartDeflate()) return false;
    std::string sGathered;
    sGathered.swap(st.sGathered);
    if (!_bDeflate(sGathered, false, sOut)) return false;
  }
  return _bDeflate(sData, false, sOut);
}

bool CCompressor::bFinishStream(std::string& sOut) {
  BeginCall();
  SStream& st = *m_pStream;
  if (!st.bOpen) return Fail("compression zlib: flux non commencé");
  if (st.bZlib) {
    bool bOk = _bDeflate({}, true, sOut);
    st.End();
    return bOk;
  }
  std::string sCompressed;
  bool bOk = bCompress(st.sGathered, sCompressed);
  st.End();
  if (bOk) sOut.append(sCompressed);
  return bOk;
}

bool CCompressor::bCompressToBase64(std::string_view sData, std::string& sBase64) {
  std::string s;
  sBase64.clear();
  if (!bCompress(sData, s)) return false;
  sBase64 = sBase64Encode(s);
  return true;
}

// libdeflate inflates a whole stream into a buffer given ahead, and cannot
// say which input gave which output: the cap and the ratio limit that zlib's
// streaming checks chunk by chunk are kept this way. zlib first inflates the
// stream's start (output thrown away) with those same checks, up to the
// input size past which output/input cannot exceed the ratio limit while the
// output stays under the cap; that start also predicts the whole output's
// size. libdeflate then inflates everything into a buffer of that size, no
// larger than the cap. Any fault, a prediction too small, a ratio beyond
// what documents reach: false, and the zlib path runs from the start, so
// that every failure reads as it always did.
bool CCompressor::_bInflateWhole(std::string_view sData, std::string& sOut) {
  constexpr std::uint64_t kTrustedRatio = 64;
  constexpr std::size_t kMinimumStart = 256 * 1024, kMinimumStream = 1u << 20;
  const std::uint64_t nSafeIn = m_nMaxRatio ? (m_nMaxOutput + m_nMaxRatio - 1) / m_nMaxRatio : 0;
  const std::uint64_t nStartIn = std::max<std::uint64_t>(nSafeIn, kMinimumStart);
  if (!m_bWholeInflation || sData.size() < kMinimumStream || sData.size() < 2 * nStartIn ||
      !sHeaderFault(sData).empty())
    return false;
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  std::unique_ptr<char[]> pScratch(new char[kChunk]);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sData.data() + kHeader));
  std::size_t nInLeft = sData.size() - kHeader;
  std::uint64_t nOut = 0;
  bool bOk = true;
  // The same calls and checks as bDecompress, chunk for chunk.
  while (bOk && zs.total_in + kHeader < nStartIn) {
    if (zs.avail_in == 0 && nInLeft) {
      zs.avail_in = static_cast<uInt>(std::min<std::size_t>(nInLeft, 1u << 30));
      nInLeft -= zs.avail_in;
    }
    zs.next_out = reinterpret_cast<Bytef*>(pScratch.get());
    zs.avail_out = kChunk;
    int rc = inflate(&zs, Z_NO_FLUSH);
    nOut += kChunk - zs.avail_out;
    bOk = rc == Z_OK && nOut <= m_nMaxOutput &&
          !(m_nMaxRatio && nOut > kRatioFloor && nOut / (zs.total_in + kHeader) > m_nMaxRatio);
  }
  const std::uint64_t nStartRead = zs.total_in;
  inflateEnd(&zs);
  if (!bOk || nStartRead == 0 || nOut / nStartRead > kTrustedRatio) return false;
  const double dWhole = static_cast<double>(nOut) * static_cast<double>(sData.size() - kHeader) /
                        static_cast<double>(nStartRead);
  const std::uint64_t nPredicted =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(dWhole + dWhole / 12) + kChunk, m_nMaxOutput);
  using Decompressor = std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)>;
  Decompressor d(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!d) return false;
  std::size_t nIn = 0, nInflated = 0;
  enum libdeflate_result eResult = LIBDEFLATE_BAD_DATA;
  auto inflateInto = [&](char* p, std::size_t n) {
    eResult = libdeflate_zlib_decompress_ex(d.get(), sData.data(), sData.size(), p, n, &nIn, &nInflated);
    return eResult == LIBDEFLATE_SUCCESS ? nInflated : 0;
  };
#if defined(__cpp_lib_string_resize_and_overwrite)
  // Left uninitialised, the margin above the real size never becomes
  // resident: a download's peak stays the data itself.
  sOut.resize_and_overwrite(static_cast<std::size_t>(nPredicted), inflateInto);
#else
  sOut.resize(static_cast<std::size_t>(nPredicted));
  sOut.resize(inflateInto(sOut.data(), sOut.size()));
#endif
  if (eResult != LIBDEFLATE_SUCCESS) {
    sOut.clear();
    sOut.shrink_to_fit();
    return false;
  }
  // A prediction well above the real size would keep its pages.
  if (sOut.capacity() - nInflated > nInflated / 4 + kChunk) sOut.shrink_to_fit();
  return true;
}

bool CCompressor::bDecompress(std::string_view sData, std::string& sOut) {
  BeginCall();
  sOut.clear();
  if (_bInflateWhole(sData, sOut)) return true;
  z_stream zs{};
  // Raw inflation: the two header bytes are checked here as zlib checks them
  // and the Adler-32 of the output is taken per chunk by libdeflate, several
  // times faster than zlib's own (a quarter of the inflation time).
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Fail("décompresseur zlib indisponible");
  std::string sWhat = sHeaderFault(sData);
  if (!sWhat.empty()) {
    inflateEnd(&zs);
    return Fail(sWhat);
  }
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sData.data() + kHeader));
  int rc = Z_OK;
  std::size_t nInLeft = sData.size() - kHeader;
  std::size_t nOut = 0;  // inflated bytes at the front of sOut
  // Header and trailer bytes read: the ratio check counts them as zlib does.
  std::size_t nWrap = kHeader;
  std::uint32_t nAdler = 1;
  // Output beyond the cap fails, so the string never needs more.
  const std::uint64_t nLimit = m_nMaxOutput + kChunk;
  while (rc != Z_STREAM_END) {
    // Feed at most 1 GiB at a time: avail_in is 32 bits wide.
    if (zs.avail_in == 0 && nInLeft) {
      zs.avail_in = static_cast<uInt>(std::min<std::size_t>(nInLeft, 1u << 30));
      nInLeft -= zs.avail_in;
    }
    if (sOut.size() - nOut < kChunk)
      sOut.resize(nNextOutputSize(sOut.size(), nOut, zs.total_in + nWrap, sData.size(), nLimit));
    // Chunks of kChunk keep the cap and ratio checks at the same points.
    zs.next_out = reinterpret_cast<Bytef*>(sOut.data() + nOut);
    zs.avail_out = kChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t nNew = kChunk - zs.avail_out;
    nAdler = libdeflate_adler32(nAdler, sOut.data() + nOut, nNew);
    nOut += nNew;
    const char* pszMsg = zs.msg;
    bool bTrailerCut = false;
    if (rc == Z_STREAM_END) {
      const std::size_t nAt = kHeader + zs.total_in;
      const std::size_t nTrailer = std::min(kTrailer, sData.size() - nAt);
      nWrap += nTrailer;
      bTrailerCut = nTrailer < kTrailer;
      if (!bTrailerCut && nBigEndian32(sData.data() + nAt) != nAdler) {
        rc = Z_DATA_ERROR;
        pszMsg = "incorrect data check";
      }
    }
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && nInLeft == 0) {
      sWhat = "flux zlib tronqué";
      break;
    }
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      sWhat = std::string("flux zlib invalide: ") + (pszMsg ? pszMsg : std::to_string(rc));
      break;
    }
    if (nOut > m_nMaxOutput) {
      sWhat = "données décompressées au-delà de la limite de " + std::to_string(m_nMaxOutput) + " octets";
      break;
    }
    if (m_nMaxRatio && nOut > kRatioFloor &&
        nOut / std::max<std::size_t>(zs.total_in + nWrap, 1) > m_nMaxRatio) {
      sWhat = "taux de compression au-delà de " + std::to_string(m_nMaxRatio) + ":1 (bombe de décompression)";
      break;
    }
    if (bTrailerCut) {
      sWhat = "flux zlib tronqué";
      break;
    }
  }
  inflateEnd(&zs);
  if (!sWhat.empty()) {
    sOut.clear();
    sOut.shrink_to_fit();
    return Fail(sWhat);
  }
  sOut.resize(nOut);
  // A prediction well above the real size would keep its pages.
  if (sOut.capacity() - nOut > nOut / 4 + kChunk) sOut.shrink_to_fit();
  return true;
}

bool CCompressor::bDecompressFromBase64(std::string_view sBase64, std::string& sOut) {
  std::string s;
  sOut.clear();
  if (!bBase64Decode(sBase64, s)) {
    BeginCall();
    return Fail("données compressées: base64 invalide");
  }
  return bDecompress(s, sOut);
}

}  // namespace NCrypto
