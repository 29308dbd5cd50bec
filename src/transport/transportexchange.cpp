// One exchange: computed headers, the request's bytes, send, receive with
// the completeness check, one reconnect when the connection is lost while
// the answer is awaited, and the parse.
#include "hostbridge/hostbridge.h"
#include "net/socketsystem.h"
#include "transport/transportsend.h"

namespace NHTTP {

namespace {

using NNetDialogue::bIoOk;

bool IsCredentialsHeader(const std::string& sName) {
  int nId = nHeaderId(sName);
  return nId == kHdrAuthorization || nId == kHdrProxyAuthorization || nId == kHdrCookie;
}

// The connection is gone (peer close or reset) rather than slow or refused.
bool IsLost(std::uint32_t dw, const NNetDialogue::SSocketError& err) {
  return (dw & NNetDialogue::kIoFlagLost) != 0 ||
         NNetDialogue::NSocketSystem::bIsConnectionLost(static_cast<int>(err.dwSystemError));
}

// "Connection: close", or HTTP/1.0 without "keep-alive".
bool bAnswerCloses(const CHTTPAnswer& answer) {
  bool bKeepAlive = answer.nVersion() != kVersion10;
  if (const CHTTPHeader* p = answer.pGetHeader(kHdrConnection))
    for (const SHeaderValue& v : p->aValues()) {
      if (bEqualsNoCase(v.sText, "close")) return true;
      if (bEqualsNoCase(v.sText, "keep-alive")) bKeepAlive = true;
    }
  return !bKeepAlive;
}

}  // namespace

bool CHTTPTransport::_bSocketFailure(std::uint32_t nMessage) {
  const NNetDialogue::SSocketError& err = m_socket.stGetError();
  CHostVariant vNumber = CHostVariant::FromInt64(err.dwSystemError);
  CHostVariant vText(err.sSystemText.empty() ? err.sText : err.sSystemText);
  std::uint32_t dwCode = err.dwCode ? err.dwCode : NNetDialogue::kErrSendRecv;
  return Fail(dwCode, NHostBridge::sMessage(nMessage, &vNumber, &vText));
}

bool CHTTPTransport::_bComputeHeaders(CHTTPRequest& request, const SSendState& st) {
  if (m_aFormulas.empty()) return true;
  SFormulaInputs inputs;
  inputs.sUser = m_sUser;
  inputs.sPassword = m_sPassword;
  inputs.pBody = m_vBody.bIsEmpty() ? &request.vContent() : &m_vBody;
  inputs.sTimestampFormula = m_sTimestampFormula;
  SHttpError err;
  bool bOk;
  if (!st.bLeftOrigin) {
    bOk = bComputeHeaders(request, m_aFormulas, inputs, err);
  } else {
    std::vector<SHeaderFormula> aKept;
    for (const SHeaderFormula& f : m_aFormulas)
      if (!IsCredentialsHeader(f.sName)) aKept.push_back(f);
    bOk = bComputeHeaders(request, aKept, inputs, err);
  }
  return bOk || Fail(err.dwCode, err.sText);
}

bool CHTTPTransport::_bWriteRequest(CHTTPRequest& request, std::string& sBytes) {
  if (request.nWrite(m_vBody, sBytes) == kErrNone) return true;
  return Fail(request.dwError(), request.sError());
}

// Receives one answer. dwWord is the socket's result word; true when the
// bytes form a whole answer (parsed into answer, which may still hold a
// parse error).
bool CHTTPTransport::_bReceive(CHTTPRequest& request, CHTTPAnswer& answer, std::uint32_t& dwWord) {
  answer.SetRequestMethod(request.nMethod());
  answer.Completeness().Restart();
  std::string sBuffer;
  dwWord = answer.dwReceiveFrom(m_socket, sBuffer);
  if ((dwWord & NNetDialogue::kIoFlagComplete) == 0) {
    // Bytes the check refused: the parse names what is wrong with them.
    if ((dwWord & NNetDialogue::kIoFlagCheck) && !sBuffer.empty()) answer.nParse(std::move(sBuffer));
    return false;
  }
  // Whole, though the read after them failed: parse what came.
  if (!bIoOk(dwWord) && !sBuffer.empty()) answer.nParse(std::move(sBuffer));
  return true;
}

bool CHTTPTransport::_bExchange(CHTTPRequest& request, const std::string& sBytes, CHTTPAnswer& answer) {
  // After an answer that closed the connection (a redirect, a challenge),
  // the next request goes on a new one.
  if ((m_bPeerCloses || !m_socket.bIsConnected()) && !bConnect(m_sHost, m_nPort, m_bTls)) return false;
  for (int nAttempt = 1;; ++nAttempt) {
    std::uint32_t dw = m_socket.dwSendValue(sBytes, m_socket.nGetTraceId());
    if (!bIoOk(dw)) return _bSocketFailure(kMsgSendFailed);
    bool bComplete = _bReceive(request, answer, dw);
    if (bComplete) {
      if (answer.dwError() != kErrNone) return Fail(answer.dwError(), answer.sError());
      m_bPeerCloses = bAnswerCloses(answer);
      return true;
    }
    if (dw & NNetDialogue::kIoFlagCheck) {
      if (answer.dwError() != kErrNone) return Fail(answer.dwError(), answer.sError());
      return Fail(kErrMalformed, kTextMalformed);
    }
    // A connection lost while the answer was awaited is tried once more on
    // a fresh one (a server that closes idle connections, a reset).
    if (nAttempt == 1 && IsLost(dw, m_socket.stGetError())) {
      if (!bConnect(m_sHost, m_nPort, m_bTls)) return false;
      continue;
    }
    if (!bIoOk(dw)) return _bSocketFailure(kMsgReceiveFailed);
    // The peer closed before the answer was whole.
    std::string sCount = std::to_string(answer.sMessageText().size());
    CHostVariant vNumber = CHostVariant::FromInt64(0);
    CHostVariant vText(NHostBridge::sMessageText(kMsgIncompleteAnswer, sCount.c_str()));
    return Fail(NNetDialogue::kErrSendRecv, NHostBridge::sMessage(kMsgReceiveFailed, &vNumber, &vText));
  }
}

bool CHTTPTransport::_bStatusFailure(const CHTTPAnswer& answer) {
  const std::string& sBody = answer.sRawBody();
  return Fail(kErrHttpStatus, sBody.empty() ? answer.sStatusLine() : sBody);
}

bool CHTTPTransport::_bCookieProbe(CHTTPRequest& request, SSendState& st) {
  CHTTPAnswer scratch;
  std::string sBytes;
  if (!_bComputeHeaders(request, st) || !_bWriteRequest(request, sBytes) ||
      !_bExchange(request, sBytes, scratch))
    return false;
  request.CopyCookiesFrom(scratch.Cookies());
  return true;
}

bool CHTTPTransport::_bExchangeLoop(CHTTPRequest& request, CHTTPAnswer& answer, SSendState& st) {
  for (;;) {
    std::string sBytes;
    if (!_bComputeHeaders(request, st) || !_bWriteRequest(request, sBytes)) return false;
    if (!_bExchange(request, sBytes, answer)) return false;
    const int nClass = answer.nStatusClass();
    const int nCode = answer.nStatusCode();
    if (nClass == 1 || nClass == 2) return true;
    if (nCode == 301 || nCode == 302) {
      if (!_bRedirect(request, answer, st)) return false;
    } else if (nCode == 401) {
      if (!_bChallenge(request, answer, st)) return false;
    } else {
      return _bStatusFailure(answer);
    }
    answer.Reset();
  }
}

}  // namespace NHTTP
