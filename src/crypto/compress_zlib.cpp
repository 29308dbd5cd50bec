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
  std::string sWhat;
  while (rc != Z_STREAM_END) {
    // Feed at most 1 GiB at a time: avail_in is 32 bits wide.
    if (zs.avail_in == 0 && nInLeft) {
      zs.avail_in = static_cast<uInt>(std::min<std::size_t>(nInLeft, 1u << 30));
      nInLeft -= zs.avail_in;
    }
    std::size_t nHave = sOut.size();
    sOut.resize(nHave + kChunk);
    zs.next_out = reinterpret_cast<Bytef*>(sOut.data() + nHave);
    zs.avail_out = kChunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    sOut.resize(nHave + (kChunk - zs.avail_out));
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && nInLeft == 0) {
      sWhat = "flux zlib tronqué";
      break;
    }
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      sWhat = std::string("flux zlib invalide: ") + (zs.msg ? zs.msg : std::to_string(rc));
      break;
    }
    if (sOut.size() > m_nMaxOutput) {
      sWhat = "données décompressées au-delà de la limite de " + std::to_string(m_nMaxOutput) + " octets";
      break;
    }
    if (m_nMaxRatio && sOut.size() > kRatioFloor &&
        sOut.size() / std::max<std::size_t>(zs.total_in, 1) > m_nMaxRatio) {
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
