// The receive loop: reads until the completeness check says the message is
// whole. The buffer grows with the bytes that arrive, never from a length
// the peer announces, and the total is capped (SetMaxReceiveSize).
#include <algorithm>

#include "net/socketbase.h"
#include "net/socketsystem.h"
#include "net/tlschannel.h"

namespace NNetDialogue {

namespace {

std::uint32_t CompletenessFlag(int nCheck) { return nCheck == 1 ? kIoFlagComplete : kIoFlagIncomplete; }

// Room for nWant more bytes after the nUsed that hold data. Bytes past nUsed
// that an earlier read left unused are kept, so that zero-filling stays in
// proportion to the data; capacity doubles so that appends stay amortised.
void MakeRoom(std::string& s, std::size_t nUsed, std::size_t nWant) {
  std::size_t nNeed = nUsed + nWant;
  if (nNeed <= s.size()) return;
  if (nNeed > s.capacity()) s.reserve(std::max(nNeed, s.capacity() * 2));
#if defined(__cpp_lib_string_resize_and_overwrite)
  // The read writes these bytes before anything looks at them: clearing them
  // first would be a second pass over every large answer.
  s.resize_and_overwrite(nNeed, [](char*, std::size_t n) { return n; });
#else
  s.resize(nNeed);
#endif
}

}  // namespace

std::uint32_t CSocketBase::dwReceiveSome(char* pData, std::size_t nLength, std::size_t& nDone) {
  nDone = 0;
  std::uint32_t dw =
      m_pTLS ? m_pTLS->dwReceiveDecrypt(pData, nLength, nDone) : _dwRecvPartial(pData, nLength, nDone);
  if (bIoOk(dw) && nDone == 0) m_bConnected = false;
  return dw;
}

std::uint32_t CSocketBase::_dwReceiveStep(std::string& sBuffer, std::size_t& nUsed, std::size_t nWant) {
  MakeRoom(sBuffer, nUsed, nWant);
  std::size_t nGot = 0;
  std::uint32_t dw = dwReceiveSome(&sBuffer[nUsed], nWant, nGot);
  nUsed += nGot;
  return dw;
}

std::uint32_t CSocketBase::_dwReceiveLoop(std::string& sBuffer, const FnCompleteness& fnCheck) {
  sBuffer.clear();
  std::size_t nUsed = 0;
  std::uint32_t dw = _dwReceiveInto(sBuffer, nUsed, fnCheck);
  sBuffer.resize(nUsed);
  return dw;
}

std::uint32_t CSocketBase::_dwReceiveInto(std::string& sBuffer, std::size_t& nUsed,
                                          const FnCompleteness& fnCheck) {
  m_nChunkSize = kFirstChunk;
  std::size_t nExpected = 0;
  int nCheck = 0;
  bool bGrown = false;
  for (;;) {
    std::size_t nWant = m_nChunkSize;
    if (nExpected > nUsed) nWant = std::min(nExpected - nUsed, kMaxChunk);
    // One byte beyond the cap is enough to know that the cap is passed.
    std::size_t nRoom = m_nMaxReceive - std::min(nUsed, m_nMaxReceive);
    if (nRoom < nWant) nWant = nRoom + 1;
    std::size_t nBefore = nUsed;
    std::uint32_t dw = _dwReceiveStep(sBuffer, nUsed, nWant);
    std::size_t nGot = nUsed - nBefore;
    if (!bIoOk(dw)) return dw | CompletenessFlag(nCheck);
    if (nGot == 0) {
      // The peer closed: the end of the data. A message framed by the close
      // is judged by the check's last call.
      if (nUsed) nCheck = fnCheck(sBuffer.data(), nUsed, nExpected, true);
      return (nCheck == -1 ? kIoMalformed : CompletenessFlag(nCheck)) | kIoFlagLost;
    }
    if (nUsed > m_nMaxReceive) {
      WS_SOCKET_ERROR(kErrSendRecv, NSocketSystem::kErrTooLarge);
      return kIoFailure | kIoFlagIncomplete;
    }
    nCheck = fnCheck(sBuffer.data(), nUsed, nExpected, false);
    if (nCheck == 1) return kIoSuccess;
    if (nCheck == -1) return kIoMalformed;
    if (nExpected > m_nMaxReceive) {
      WS_SOCKET_ERROR(kErrSendRecv, NSocketSystem::kErrTooLarge);
      return kIoFailure | kIoFlagIncomplete;
    }
    if (nExpected == 0 && nGot == nWant && m_nChunkSize < kMaxChunk) {
      m_nChunkSize = std::min(m_nChunkSize * (bGrown ? 5 : 10), kMaxChunk);
      bGrown = true;
    }
  }
}

}  // namespace NNetDialogue
