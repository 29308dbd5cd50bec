// Receiving a message from a socket. A large body that needs no decoding is
// read straight into the content's byte buffer: the receive loop would put
// it in the message text first and parsing would copy it out again, a
// second pass over every byte of a download of many megabytes.
#include <algorithm>

#include "http/httpbase.h"
#include "net/socketbase.h"
#include "net/socketcodes.h"

namespace NHTTP {

namespace {

using NNetDialogue::bIoOk;

// Smaller bodies cost too little to be worth the second path.
constexpr std::uint64_t kDirectBodyMin = 64 * 1024;
constexpr std::size_t kDirectRead = 128 * 1024;

// Reads until ab holds nLength bytes. The buffer grows by what each read
// may bring, never by the announced length alone.
std::uint32_t dwReadBody(NNetDialogue::CSocketBase& socket, std::vector<std::uint8_t>& ab,
                         std::size_t nLength) {
  while (ab.size() < nLength) {
    const std::size_t nOld = ab.size();
    const std::size_t nWant = std::min(nLength - nOld, kDirectRead);
    ab.resize(nOld + nWant);
    std::size_t nGot = 0;
    std::uint32_t dw = socket.dwReceiveSome(reinterpret_cast<char*>(ab.data() + nOld), nWant, nGot);
    ab.resize(nOld + nGot);
    if (!bIoOk(dw)) return dw | NNetDialogue::kIoFlagIncomplete;
    if (nGot == 0) return NNetDialogue::kIoFlagIncomplete | NNetDialogue::kIoFlagLost;
  }
  return NNetDialogue::kIoSuccess;
}

}  // namespace

std::uint32_t CHTTPBase::dwReceiveFrom(NNetDialogue::CSocketBase& socket, std::string& sBuffer) {
  Reset();
  bool bTried = false;
  bool bDirect = false;
  SFraming framing;
  // The traced form of an exchange shows the whole message: that needs the
  // receive loop.
  const bool bMayGoDirect = !socket.bTracing();
  auto fnCheck = [&](const char* pData, std::size_t nLength, std::size_t& nTotal, bool bClosed) {
    int nCheck = m_check.nCheck(pData, nLength, &nTotal, bClosed);
    const std::size_t nHead = m_check.nHeadLength();
    if (nCheck != kCheckIncomplete || bClosed || bTried || !bMayGoDirect || nHead == 0 ||
        m_check.nMessageStart() != 0)
      return nCheck;
    bTried = true;
    const SFraming& announced = m_check.Framing();
    if (announced.eBody != EBodyFraming::Length || announced.nLength < kDirectBodyMin ||
        nHead + announced.nLength > socket.nGetMaxReceiveSize())
      return nCheck;
    // The head is parsed once here; when the body turns out to need
    // decoding, nParse below starts over from the whole message.
    if (ParseHead(std::string_view(pData, nLength), nHead - 4, framing) != kErrNone ||
        framing.eBody != EBodyFraming::Length || !bKeepsBytesAsReceived(m_body))
      return nCheck;
    bDirect = true;
    return kCheckComplete;  // the head is in: the body comes below
  };
  std::uint32_t dw = socket.dwReceive(sBuffer, fnCheck);
  if (!bDirect) {
    if (bIoOk(dw)) {
      nParse(std::move(sBuffer));
    } else {
      Reset();
    }
    return dw;
  }
  if (!bIoOk(dw)) {
    Reset();
    return dw;
  }
  const std::size_t nHead = m_check.nHeadLength();
  const auto nBody = static_cast<std::size_t>(framing.nLength);
  // The content's buffer from an earlier message is reused (Clear keeps it).
  std::vector<std::uint8_t> ab = std::move(m_body.vContent().abBytes());
  const auto* pPrefix = reinterpret_cast<const std::uint8_t*>(sBuffer.data()) + nHead;
  ab.assign(pPrefix, pPrefix + std::min(sBuffer.size() - nHead, nBody));
  m_sMessageText.swap(sBuffer);
  m_sMessageText.resize(nHead);
  sBuffer.clear();
  dw = dwReadBody(socket, ab, nBody);
  if (!bIoOk(dw)) {
    Reset();
    return dw;
  }
  if (ab.size() < nBody) {  // the peer closed before the announced end
    Reset();
    Fail(kErrMalformed, kTextMalformed);
    return dw;
  }
  m_body.vContent().SetBytes(std::move(ab));
  m_bRawBodyInContent = true;
  nAfterParse();
  return dw;
}

}  // namespace NHTTP
