#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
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
}  // namespace

bool CCompressor::bCompress(std::string_view sData, std::string& sOut) {
  BeginCall();
  sOut.clear();
  int nLevel = std::clamp(m_nLevel, 1, 12);
  Compressor c(libdeflate_alloc_compressor(nLevel), &libdeflate_free_compressor);
  if (!c) return Fail("compresseur zlib indisponible (mémoire)");
  sOut.resize(libdeflate_zlib_compress_bound(c.get(), sData.size()));
  std::size_t n = libdeflate_zlib_compress(c.get(), sData.data(), sData.size(), sOut.data(), sOut.size());
  if (n == 0) {
    sOut.clear();
    return Fail("compression zlib impossible");
  }
  sOut.resize(n);
  return true;
}

bool CCompressor::bCompressToBase64(std::string_view sData, std::string& sBase64) {
  std::string s;
  sBase64.clear();
  if (!bCompress(sData, s)) return false;
  sBase64 = sBase64Encode(s);
  return true;
}

bool CCompressor::bDecompress(std::string_view sData, std::string& sOut) {
  BeginCall();
  sOut.clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return Fail("décompresseur zlib indisponible");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(sData.data()));
  int rc = Z_OK;
  std::size_t nInLeft = sData.size();
  std::size_t nOut = 0;  // inflated bytes at the front of sOut
  // Output beyond the cap fails, so the string never needs more.
  const std::uint64_t nLimit = m_nMaxOutput + kChunk;
  std::string sWhat;
  while (rc != Z_STREAM_END) {
    // Feed at most 1 GiB at a time: avail_in is 32 bits wide.
    if (zs.avail_in == 0 && nInLeft) {
      zs.avail_in = static_cast<uInt>(std::min<std::size_t>(nInLeft, 1u << 30));
      nInLeft -= zs.avail_in;
    }
    if (sOut.size() - nOut < kChunk)
      sOut.resize(nNextOutputSize(sOut.size(), nOut, zs.total_in, sData.size(), nLimit));
    // Chunks of kChunk keep the cap and ratio checks at the same points.
    zs.next_out = reinterpret_cast<Bytef*>(sOut.data() + nOut);
    zs.avail_out = kChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    nOut += kChunk - zs.avail_out;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && nInLeft == 0) {
      sWhat = "flux zlib tronqué";
      break;
    }
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      sWhat = std::string("flux zlib invalide: ") + (zs.msg ? zs.msg : std::to_string(rc));
      break;
    }
    if (nOut > m_nMaxOutput) {
      sWhat = "données décompressées au-delà de la limite de " + std::to_string(m_nMaxOutput) + " octets";
      break;
    }
    if (m_nMaxRatio && nOut > kRatioFloor && nOut / std::max<std::size_t>(zs.total_in, 1) > m_nMaxRatio) {
      sWhat = "taux de compression au-delà de " + std::to_string(m_nMaxRatio) + ":1 (bombe de décompression)";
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
