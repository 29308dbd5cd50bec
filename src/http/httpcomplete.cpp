/*
 * Works out from its head how long an HTTP/1.x message is, and whether a growing receive buffer
 * holds a whole one. ScanFraming reads the status code, Transfer-Encoding and Content-Length to
 * choose the body framing, and nInterimAnswersLength measures the 1xx answers ahead of a final
 * one. CCompletenessCheck is called again as the same buffer grows. It keeps how far the head
 * search got, the framing and the chunk scan, so each call scans only new bytes. A complete or
 * malformed result is final, and the next call starts over.
 */
#include "http/httpcomplete.h"

#include <algorithm>

#include "http/headermap.h"
#include "http/httptables.h"

namespace NHTTP {

namespace {

// Takes exactly three digits after the first blank, followed by a blank or the end: "HTTP/1.1 200
// OK" gives 200, and "HTTP/1.1 2000" is refused.
bool ParseStatusCode(std::string_view sLine, int& nCode) {
  std::size_t nBlank = sLine.find(' ');
  if (nBlank == std::string_view::npos) return false;
  std::string_view s = sLine.substr(nBlank + 1);
  if (s.size() < 3) return false;
  nCode = 0;
  for (int i = 0; i < 3; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    nCode = nCode * 10 + (s[i] - '0');
  }
  return s.size() == 3 || s[3] == ' ';
}

bool AnswerHasNoBody(int nCode, bool bNoBodyExpected) {
  // No body: answers to HEAD, 1xx, 204 and 304.
  return bNoBodyExpected || (nCode >= 100 && nCode < 200) || nCode == 204 || nCode == 304;
}

}  // namespace

// 101 is not skipped as interim; it is taken as the final answer.
bool bIsInterimStatus(int nCode) { return nCode >= 100 && nCode < 200 && nCode != 101; }

// Adds up the whole interim answers at the start. It stops at the first line that is not an
// interim status or at an unfinished head, e.g. 25 for "HTTP/1.1 100 Continue" with its CRLFCRLF
// before a 200.
std::size_t nInterimAnswersLength(std::string_view sBytes) {
  std::size_t nStart = 0;
  for (;;) {
    std::string_view sRest = sBytes.substr(nStart);
    std::size_t nLineEnd = sRest.find("\r\n");
    int nCode = 0;
    if (nLineEnd == std::string_view::npos || !ParseStatusCode(sRest.substr(0, nLineEnd), nCode) ||
        !bIsInterimStatus(nCode))
      return nStart;
    std::size_t nEnd = nFindHeadEnd(sRest.data(), sRest.size());
    if (nEnd == std::string_view::npos) return nStart;
    nStart += nEnd + 4;
  }
}

EScan ScanFraming(std::string_view sHead, EMessageKind eKind, bool bNoBodyExpected, std::uint64_t nMaxBody,
                  SFraming& framing) {
  framing = SFraming{};
  std::vector<std::string> aLines = SplitHeadLines(sHead, 1);
  if (aLines.empty()) return EScan::Malformed;
  if (eKind == EMessageKind::Answer && !ParseStatusCode(aLines[0], framing.nStatusCode))
    return EScan::Malformed;
  bool bHasTransferCoding = false, bChunked = false, bHasLength = false;
  for (std::size_t i = 1; i < aLines.size(); ++i) {
    std::string_view sLine = aLines[i];
    std::size_t nColon = sLine.find(':');
    if (nColon == std::string_view::npos) return EScan::Malformed;
    std::string_view sName = sLine.substr(0, nColon);
    std::string_view sValue = svTrim(sLine.substr(nColon + 1));
    if (bEqualsNoCase(sName, "Transfer-Encoding")) {
      bHasTransferCoding = true;
      bChunked = bIsChunkedCoding(sValue);  // the last line holds the last coding
    } else if (bEqualsNoCase(sName, "Content-Length")) {
      std::uint64_t n = 0;
      // A repeated Content-Length with the same value is accepted; a different value is malformed.
      if (!bParseContentLength(sValue, n) || (bHasLength && n != framing.nLength)) return EScan::Malformed;
      framing.nLength = n;
      bHasLength = true;
    }
  }
  // Precedence runs from an answer without a body, to chunked, to any other coding, to a length,
  // and finally to the default. A request with a non-chunked coding has no knowable end, while an
  // answer is then read until close.
  if (eKind == EMessageKind::Answer && AnswerHasNoBody(framing.nStatusCode, bNoBodyExpected)) {
    framing.eBody = EBodyFraming::None;
  } else if (bChunked) {
    framing.eBody = EBodyFraming::Chunked;
  } else if (bHasTransferCoding) {
    if (eKind == EMessageKind::Request) return EScan::Malformed;
    framing.eBody = EBodyFraming::UntilClose;
  } else if (bHasLength) {
    if (framing.nLength > nMaxBody) return EScan::TooLarge;
    // Content-Length 0 means no body.
    framing.eBody = framing.nLength ? EBodyFraming::Length : EBodyFraming::None;
  } else {
    framing.eBody = eKind == EMessageKind::Request ? EBodyFraming::None : EBodyFraming::UntilClose;
  }
  return EScan::Complete;
}

void CCompletenessCheck::Restart() {
  m_nLastLength = 0;
  m_bFinal = false;
  m_sFirstBytes.clear();
  m_nSearched = 0;
  m_nStart = 0;
  m_nHeadLength = 0;
  m_framing = SFraming{};
  m_chunks = SChunkScan{};
  m_nEnd = 0;
}

int CCompletenessCheck::Fail() {
  m_bFinal = true;
  return kCheckMalformed;
}

bool CCompletenessCheck::IsNewMessage(const char* pData, std::size_t nLength) const {
  // A new message begins when the last result was final, when the buffer shrank, or when its first
  // bytes differ from those remembered.
  if (m_bFinal || nLength < m_nLastLength) return true;
  std::size_t n = std::min(nLength, m_sFirstBytes.size());
  return std::string_view(pData, n) != std::string_view(m_sFirstBytes).substr(0, n);
}

int CCompletenessCheck::nCheck(const char* pData, std::size_t nLength, std::size_t* pnExpectedTotal,
                               bool bPeerClosed) {
  if (pnExpectedTotal) *pnExpectedTotal = 0;
  if (IsNewMessage(pData, nLength)) Restart();
  m_nLastLength = nLength;
  if (m_sFirstBytes.size() < kFirstBytes) m_sFirstBytes.assign(pData, std::min(nLength, kFirstBytes));
  while (m_nHeadLength == 0) {
    // The search resumes 3 bytes before where the last call stopped, so a CRLFCRLF split across
    // arrivals is still found, but never before the current answer's start: after a buffer of 100
    // bytes the search begins at 97.
    std::size_t nFrom = std::max(m_nSearched > 3 ? m_nSearched - 3 : 0, m_nStart);
    std::size_t nEnd = nFindHeadEnd(pData, nLength, nFrom);
    m_nSearched = nLength;
    // The interim answers count against the head's limit too: a peer that
    // sends them without end is cut off like an endless head.
    if (nEnd == std::string_view::npos)
      return nLength > m_limits.nMaxHeadBytes + 3 ? Fail() : kCheckIncomplete;
    if (nEnd > m_limits.nMaxHeadBytes) return Fail();
    std::uint64_t nMaxBody =
        m_limits.nMaxMessageBytes > nEnd + 4 ? m_limits.nMaxMessageBytes - (nEnd + 4) : 0;
    std::string_view sHead(pData + m_nStart, nEnd - m_nStart);
    if (ScanFraming(sHead, m_eKind, m_bNoBodyExpected, nMaxBody, m_framing) != EScan::Complete) return Fail();
    if (m_eKind == EMessageKind::Answer && bIsInterimStatus(m_framing.nStatusCode)) {
      // The next head is looked for from the end of the interim answer.
      m_nStart = m_nSearched = nEnd + 4;
      continue;
    }
    m_nHeadLength = nEnd + 4;
    // The chunk scan starts at the body's first byte.
    m_chunks.nPos = m_nHeadLength;
  }
  int nResult = CheckBody(pData, nLength, pnExpectedTotal, bPeerClosed);
  if (nResult == kCheckComplete) m_bFinal = true;
  return nResult;
}

int CCompletenessCheck::CheckBody(const char* pData, std::size_t nLength, std::size_t* pnExpectedTotal,
                                  bool bPeerClosed) {
  std::uint64_t nMaxBody =
      m_limits.nMaxMessageBytes - std::min<std::uint64_t>(m_limits.nMaxMessageBytes, m_nHeadLength);
  switch (m_framing.eBody) {
    case EBodyFraming::None:
      m_nEnd = m_nHeadLength;
      return kCheckComplete;
    case EBodyFraming::Length: {
      // A head of 120 bytes with a length of 500 gives 620, reported so the caller learns the
      // total to wait for.
      std::uint64_t nTotal = m_nHeadLength + m_framing.nLength;  // both bounded by the cap
      if (pnExpectedTotal) *pnExpectedTotal = static_cast<std::size_t>(nTotal);
      if (nLength < nTotal) return kCheckIncomplete;
      m_nEnd = static_cast<std::size_t>(nTotal);
      return kCheckComplete;
    }
    case EBodyFraming::Chunked:
      switch (ScanChunked(pData, nLength, m_chunks, nullptr, nMaxBody, m_limits.nMaxHeadBytes)) {
        case EScan::Complete:
          if (m_chunks.nEnd - m_nHeadLength > nMaxBody) return Fail();  // framing counts against the cap too
          m_nEnd = m_chunks.nEnd;
          return kCheckComplete;
        case EScan::NeedMore:
          // An unfinished chunked body already over the cap fails without waiting.
          return nLength - m_nHeadLength > nMaxBody ? Fail() : kCheckIncomplete;
        default:
          return Fail();
      }
    case EBodyFraming::UntilClose:
      if (nLength - m_nHeadLength > nMaxBody) return Fail();
      m_nEnd = nLength;
      // Such a body ends only when the peer closes, and then the whole buffer is the message.
      return bPeerClosed ? kCheckComplete : kCheckIncomplete;
  }
  return Fail();
}

}  // namespace NHTTP
