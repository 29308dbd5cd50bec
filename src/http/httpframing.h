// Where an HTTP message ends: the head terminator, Content-Length and the
// chunked transfer coding. Every length a peer announces is checked for
// overflow and against a cap before anything is sized from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace NHTTP {

enum class EScan { NeedMore, Complete, Malformed, TooLarge };

// Resumable walk over a chunked body: nPos is the offset of the next chunk
// size line (start it at the first body byte); nData counts the data so far.
struct SChunkScan {
  std::size_t nPos = 0;
  std::uint64_t nData = 0;
  std::size_t nEnd = 0;  // offset after the last chunk and its trailers, once complete
};

inline constexpr std::size_t kMaxChunkLine = 4096;

// Walks the chunks in p[scan.nPos, n); appends their data to pOut when given.
// Data beyond nMaxData, or trailers beyond nMaxTrailer bytes, give TooLarge.
EScan ScanChunked(const char* p, std::size_t n, SChunkScan& scan, std::string* pOut, std::uint64_t nMaxData,
                  std::size_t nMaxTrailer);

// A Content-Length value: decimal digits only, without overflow; a list of
// equal values ("5, 5") counts as one. False for anything else.
bool bParseContentLength(std::string_view s, std::uint64_t& n);

// Whether the last transfer coding of a Transfer-Encoding value is chunked.
bool bIsChunkedCoding(std::string_view sTransferEncoding);

// Offset of the first "\r\n\r\n" at or after nFrom; npos when none.
std::size_t nFindHeadEnd(const char* p, std::size_t n, std::size_t nFrom = 0);

}  // namespace NHTTP
