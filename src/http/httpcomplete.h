// The completeness check that the sockets' receive loop calls after every
// read: given the bytes received so far it says whether they form a whole
// message, how long the message will be when the head announces it, or that
// the bytes cannot be an HTTP message (or exceed the limits).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "http/httpframing.h"

namespace NHTTP {

struct SMessageLimits {
  std::size_t nMaxHeadBytes = 64 * 1024;
  std::size_t nMaxHeaderLines = 1000;
  std::uint64_t nMaxMessageBytes = 64ull * 1024 * 1024;  // head plus body, chunked or not
  int nMaxMultipartDepth = 32;
  std::size_t nMaxParts = 10000;
};

enum class EMessageKind { Request, Answer };

// Results of the check (the receive loop's contract).
inline constexpr int kCheckMalformed = -1;
inline constexpr int kCheckIncomplete = 0;
inline constexpr int kCheckComplete = 1;

// How the body of a message is delimited (RFC 9112 6.3).
enum class EBodyFraming { None, Length, Chunked, UntilClose };

struct SFraming {
  EBodyFraming eBody = EBodyFraming::None;
  std::uint64_t nLength = 0;  // for Length
  int nStatusCode = 0;        // answers only
};

// Reads the framing from a head (start line and header lines, without the
// final empty line). Transfer-Encoding with chunked last wins over
// Content-Length; differing Content-Length values, a bad Content-Length, or
// a request with another transfer coding are Malformed; a length beyond the
// cap is TooLarge. Answers to HEAD (bNoBodyExpected), 1xx, 204 and 304 have
// no body; other answers without length are read until the peer closes.
EScan ScanFraming(std::string_view sHead, EMessageKind eKind, bool bNoBodyExpected, std::uint64_t nMaxBody,
                  SFraming& framing);

// 1xx answers other than 101 are interim: the final answer follows them on
// the same connection (a "100 Continue", "103 Early Hints"), whether the
// request asked for one or not.
bool bIsInterimStatus(int nCode);
// Length of the whole interim answers (heads only) at the start of the
// bytes of an answer; 0 when there are none.
std::size_t nInterimAnswersLength(std::string_view sBytes);

class CCompletenessCheck {
 public:
  explicit CCompletenessCheck(EMessageKind eKind) : m_eKind(eKind) {}

  void SetLimits(const SMessageLimits& limits) { m_limits = limits; }
  void SetNoBodyExpected(bool b) { m_bNoBodyExpected = b; }
  // Forgets the scan state (the next call starts a new message). Call it
  // before each receive. The check also starts over by itself after it gave
  // a final answer (complete or malformed), when it gets fewer bytes than
  // before, or when the first bytes differ from those it saw.
  void Restart();

  // Returns kCheckComplete, kCheckIncomplete or kCheckMalformed. When the
  // head announces a length, *pnExpectedTotal receives head plus body length
  // (0 otherwise). Answers read until the peer closes are complete only in
  // the call made with bPeerClosed, which the loop makes once the peer has
  // closed the connection.
  int nCheck(const char* pData, std::size_t nLength, std::size_t* pnExpectedTotal, bool bPeerClosed = false);
  // Offset after the message, once the check has said complete.
  std::size_t nMessageEnd() const { return m_nEnd; }
  // Offset of the end of the head with its empty line (0 until it is
  // whole), and the body's framing that the head gives (valid once the head
  // is whole). Interim answers before the message (see bIsInterimStatus) are
  // skipped: the message then starts at nMessageStart.
  std::size_t nHeadLength() const { return m_nHeadLength; }
  std::size_t nMessageStart() const { return m_nStart; }
  const SFraming& Framing() const { return m_framing; }

 private:
  static constexpr std::size_t kFirstBytes = 32;
  int Fail();
  bool IsNewMessage(const char* pData, std::size_t nLength) const;
  int CheckBody(const char* pData, std::size_t nLength, std::size_t* pnExpectedTotal, bool bPeerClosed);

  EMessageKind m_eKind;
  SMessageLimits m_limits;
  bool m_bNoBodyExpected = false;
  std::size_t m_nLastLength = 0;
  bool m_bFinal = false;
  std::string m_sFirstBytes;  // up to kFirstBytes of the message, to notice a new one
  std::size_t m_nSearched = 0;
  std::size_t m_nStart = 0;       // after the interim answers
  std::size_t m_nHeadLength = 0;  // 0 until "\r\n\r\n" has been seen
  SFraming m_framing;
  SChunkScan m_chunks;
  std::size_t m_nEnd = 0;
};

}  // namespace NHTTP
