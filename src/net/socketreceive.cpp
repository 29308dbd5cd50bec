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

// Room for nWant more bytes, doubling so that appends stay amortised.
void GrowFor(std::string& s, std::size_t nWant) {
  std::size_t nNeed = s.size() + nWant;
  if (nNeed > s.capacity()) s.reserve(std::max(nNeed, s.capacity() * 2));
  s.resize(nNeed);
}

}  // namespace

std::uint32_t CSocketBase::_dwReceiveStep(std::string& sBuffer, std::size_t nWant) {
  std::size_t nOld = sBuffer.size();
  GrowFor(sBuffer, nWant);
  std::size_t nGot = 0;
  std::uint32_t dw = m_pTLS ? m_pTLS->dwReceiveDecrypt(&sBuffer[nOld], nWant, nGot)
                            : _dwRecvPartial(&sBuffer[nOld], nWant, nGot);
  sBuffer.resize(nOld + nGot);
  return dw;
}

std::uint32_t CSocketBase::_dwReceiveLoop(std::string& sBuffer, const FnCompleteness& fnCheck) {
  sBuffer.clear();
  m_nChunkSize = kFirstChunk;
  std::size_t nExpected = 0;
  int nCheck = 0;
  bool bGrown = false;
  for (;;) {
    std::size_t nWant = m_nChunkSize;
    if (nExpected > sBuffer.size()) nWant = std::min(nExpected - sBuffer.size(), kMaxChunk);
    // One byte beyond the cap is enough to know that the cap is passed.
    std::size_t nRoom = m_nMaxReceive - std::min(sBuffer.size(), m_nMaxReceive);
    if (nRoom < nWant) nWant = nRoom + 1;
    std::size_t nBefore = sBuffer.size();
    std::uint32_t dw = _dwReceiveStep(sBuffer, nWant);
    std::size_t nGot = sBuffer.size() - nBefore;
    if (!bIoOk(dw)) return dw | CompletenessFlag(nCheck);
    if (nGot == 0) {
      // The peer closed: the end of the data. A message framed by the close
      // is judged by the check's last call.
      m_bConnected = false;
      if (!sBuffer.empty()) nCheck = fnCheck(sBuffer.data(), sBuffer.size(), nExpected, true);
      return (nCheck == -1 ? kIoMalformed : CompletenessFlag(nCheck)) | kIoFlagLost;
    }
    if (sBuffer.size() > m_nMaxReceive) {
      WS_SOCKET_ERROR(kErrSendRecv, NSocketSystem::kErrTooLarge);
      return kIoFailure | kIoFlagIncomplete;
    }
    nCheck = fnCheck(sBuffer.data(), sBuffer.size(), nExpected, false);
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
