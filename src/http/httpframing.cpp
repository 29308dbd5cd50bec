/*
 * Finds where the parts of an HTTP message end: the head terminator, Content-Length values,
 * whether the last transfer coding is chunked, and a resumable walk over a chunked body.
 * ScanChunked moves SChunkScan.nPos past each whole chunk only, so a later call with more bytes
 * goes on from there. At the zero-size chunk it hands over to ScanTrailers, which sets nEnd. Each
 * announced size is checked for overflow and against the caller's cap before it is used.
 */
#include "http/httpframing.h"

#include <cstring>

#include "http/httptables.h"

namespace NHTTP {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "1a2b ; ext=1" -> 0x1a2b. False for no digits, junk or overflow.
bool ParseChunkSize(std::string_view sLine, std::uint64_t& n) {
  // Chunk extensions after ';' are ignored.
  std::size_t nSemi = sLine.find(';');
  if (nSemi != std::string_view::npos) sLine = sLine.substr(0, nSemi);
  sLine = svTrim(sLine);
  if (sLine.empty()) return false;
  n = 0;
  for (char c : sLine) {
    int d = HexDigit(c);
    // The test runs before the shift: above UINT64_MAX >> 4, shifting by four would drop high
    // bits. Sixteen hex digits always fit, and a seventeenth significant digit fails. Leading
    // zeros never fail.
    if (d < 0 || n > (UINT64_MAX >> 4)) return false;
    n = (n << 4) | static_cast<std::uint64_t>(d);
  }
  return true;
}

std::size_t FindCrlf(const char* p, std::size_t n, std::size_t nFrom, std::size_t nLimit) {
  // The window reaches nLimit + 2 bytes past nFrom, so a line of exactly nLimit bytes still has
  // its CRLF found. Otherwise the window ends at n.
  std::size_t nStop = (n - nFrom > nLimit + 2) ? nFrom + nLimit + 2 : n;
  for (std::size_t i = nFrom; i + 1 < nStop; ++i)
    if (p[i] == '\r' && p[i + 1] == '\n') return i;
  return std::string_view::npos;
}

// After the last chunk: "\r\n", or trailer lines ending in "\r\n\r\n".
// nStart: after the last chunk's size line. The scan position stays on that
// line until the trailers are complete, so that a later call reads it again.
EScan ScanTrailers(const char* p, std::size_t n, std::size_t nStart, SChunkScan& scan,
                   std::size_t nMaxTrailer) {
  // Two bytes are needed to tell an empty trailer section from trailer lines.
  if (n - nStart < 2) return EScan::NeedMore;
  if (p[nStart] == '\r' && p[nStart + 1] == '\n') {
    scan.nEnd = nStart + 2;
    return EScan::Complete;
  }
  // p[nStart] does not begin a CRLF here, so the first "\r\n\r\n" ends the last trailer line plus
  // the empty line.
  std::size_t nEnd = nFindHeadEnd(p, n, nStart);
  // Until the terminator can no longer start within the limit, more may still come.
  if (nEnd == std::string_view::npos) return n - nStart > nMaxTrailer + 3 ? EScan::TooLarge : EScan::NeedMore;
  // The trailer size is counted up to the start of the terminator.
  if (nEnd - nStart > nMaxTrailer) return EScan::TooLarge;
  // The 4 skips the "\r\n\r\n" itself.
  scan.nEnd = nEnd + 4;
  return EScan::Complete;
}

}  // namespace

std::size_t nFindHeadEnd(const char* p, std::size_t n, std::size_t nFrom) {
  // Fewer than four bytes from nFrom cannot hold the terminator. The first test also keeps n - 4
  // from wrapping.
  if (n < 4 || nFrom > n - 4) return std::string_view::npos;
  const char* q = p + nFrom;
  // The search stops three bytes before the end, so reading q[3] stays inside the buffer.
  const char* pEnd = p + n - 3;
  while (q < pEnd) {
    q = static_cast<const char*>(std::memchr(q, '\r', static_cast<std::size_t>(pEnd - q)));
    if (!q) return std::string_view::npos;
    if (q[1] == '\n' && q[2] == '\r' && q[3] == '\n') return static_cast<std::size_t>(q - p);
    ++q;
  }
  return std::string_view::npos;
}

EScan ScanChunked(const char* p, std::size_t n, SChunkScan& scan, std::string* pOut, std::uint64_t nMaxData,
                  std::size_t nMaxTrailer) {
  for (;;) {
    if (scan.nPos >= n) return EScan::NeedMore;
    std::size_t nLineEnd = FindCrlf(p, n, scan.nPos, kMaxChunkLine);
    // A size line with no CRLF within kMaxChunkLine bytes is malformed. A shorter one may still be
    // growing.
    if (nLineEnd == std::string_view::npos)
      return n - scan.nPos > kMaxChunkLine ? EScan::Malformed : EScan::NeedMore;
    std::uint64_t nSize = 0;
    if (!ParseChunkSize(std::string_view(p + scan.nPos, nLineEnd - scan.nPos), nSize))
      return EScan::Malformed;
    std::size_t nData = nLineEnd + 2;
    // nPos is not advanced here, so a NeedMore from the trailers makes the next call re-read the
    // zero-size line.
    if (nSize == 0) return ScanTrailers(p, n, nData, scan, nMaxTrailer);
    // The sum is checked as a subtraction so it cannot overflow. For example, with nMaxData 100,
    // 90 bytes so far and a chunk of 20, 90 > 80 gives TooLarge.
    if (nSize > nMaxData || scan.nData > nMaxData - nSize) return EScan::TooLarge;
    // The data must be followed by its CRLF. The two tests keep n - nData - nSize from being
    // computed when it would wrap.
    if (n - nData < nSize || n - nData - nSize < 2) return EScan::NeedMore;
    std::size_t nAfter = nData + static_cast<std::size_t>(nSize);
    if (p[nAfter] != '\r' || p[nAfter + 1] != '\n') return EScan::Malformed;
    if (pOut) pOut->append(p + nData, static_cast<std::size_t>(nSize));
    scan.nData += nSize;
    // nPos moves only after a whole chunk, so a chunk that is still partial is read again from its
    // size line. Chunks already appended to pOut are not appended again.
    scan.nPos = nAfter + 2;
  }
}

bool bParseContentLength(std::string_view s, std::uint64_t& n) {
  bool bFirst = true;
  std::size_t nStart = 0;
  // With <=, an empty value or a trailing comma yields an empty item, which fails.
  while (nStart <= s.size()) {
    std::size_t nComma = s.find(',', nStart);
    std::string_view sItem =
        svTrim(s.substr(nStart, nComma == std::string_view::npos ? nComma : nComma - nStart));
    if (sItem.empty() || sItem.size() > 19) return false;  // 19 digits always fit in 64 bits
    std::uint64_t v = 0;
    for (char c : sItem) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Each later item must equal the first: "5, 5" gives 5, while "5, 6" fails.
    if (!bFirst && v != n) return false;
    n = v;
    bFirst = false;
    if (nComma == std::string_view::npos) break;
    nStart = nComma + 1;
  }
  return true;
}

bool bIsChunkedCoding(std::string_view s) {
  // Only the last coding counts, without its parameters and ignoring case: "gzip, chunked" is
  // chunked, "chunked, gzip" is not.
  std::size_t nComma = s.rfind(',');
  if (nComma != std::string_view::npos) s = s.substr(nComma + 1);
  std::size_t nSemi = s.find(';');
  if (nSemi != std::string_view::npos) s = s.substr(0, nSemi);
  return bEqualsNoCase(svTrim(s), "chunked");
}

}  // namespace NHTTP
