/*
 * Sends one HTTP/1.1 request and reads its answer, over a socket taken from the idle pool or newly
 * connected, with TLS for https. bSend parses the URL into an STarget, writes the head, sends head
 * and body, and then receives until the completeness check reports the answer complete. It then
 * splits the answer into the SRestResponse. One deadline derived from options.timeout bounds
 * connect, send and receive. Every failure goes through bFail with a stage and a text.
 */
#include "rest/restclient.h"

#include <cpprest/base_uri.h>

#include <algorithm>
#include <memory>

#include "foundation/system.h"
#include "foundation/textutil.h"
#include "http/httpcomplete.h"
#include "http/httpframing.h"
#include "http/httpheader.h"
#include "http/httprequest.h"
#include "net/socketcodes.h"
#include "net/socketconnect.h"
#include "net/socketsystem.h"
#include "net/tlschannel.h"
#include "rest/restconnections.h"

namespace NRest {
namespace {

using NNetDialogue::bIoOk;
using NNetDialogue::CSocketConnect;

// server is also the key for pTakeIdle and GiveBack, and it holds the CA file and the validation
// flag, so connections with different TLS settings are kept apart.
struct STarget {
  SServerKey server;
  std::string sHostHeader;  // host[:port] as the Host header names it
  std::string sTarget;      // path and query
};

struct SFailure {
  ERestStage eStage = ERestStage::kNone;
  std::string sText;
};

// Always returns false, so callers can return its result directly.
bool bFail(SRestResponse& r, ERestStage eStage, std::string sText) {
  r.eFailedStage = eStage;
  r.sError = std::move(sText);
  return false;
}

// An HTTP token is visible ASCII without separators, and an empty method is refused: "GET" passes,
// while "GE T" and "GET/" fail.
bool bIsToken(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return c > 32 && c < 127 &&
           std::string_view("\"(),/:;<=>?@[\\]{}").find(static_cast<char>(c)) == std::string_view::npos;
  });
}

// The SDK's URI parser splits the URL; the target keeps its %XX sequences
// and gets the bytes that may not appear there encoded.
bool bParseTarget(const std::string& sUrl, const SRestOptions& options, STarget& t, std::string& sError) {
  // web::uri throws on a malformed URL; the catch below turns that into an error text.
  try {
    web::uri uri(sUrl);
    std::string sScheme = uri.scheme();
    if (!NText::EqualsNoCase(sScheme, "http") && !NText::EqualsNoCase(sScheme, "https")) {
      sError = "adresse sans http ni https: " + sUrl;
      return false;
    }
    t.server.bTls = NText::EqualsNoCase(sScheme, "https");
    std::string sHost = uri.host();
    if (sHost.empty()) {
      sError = "adresse sans serveur: " + sUrl;
      return false;
    }
    t.sHostHeader = sHost;
    // An IPv6 literal such as "[::1]" is stripped to "::1" for connecting and bracketed again for
    // the Host header, giving "[::1]:8443" when the port is explicit.
    if (sHost.size() > 2 && sHost.front() == '[' && sHost.back() == ']')
      sHost = sHost.substr(1, sHost.size() - 2);
    if (sHost.find(':') != std::string::npos) t.sHostHeader = "[" + sHost + "]";
    const int nPort = uri.port() > 0 ? uri.port() : (t.server.bTls ? 443 : 80);
    if (nPort > 65535) {
      sError = "port invalide: " + sUrl;
      return false;
    }
    if (uri.port() > 0) t.sHostHeader += ":" + std::to_string(nPort);
    t.server.sHost = sHost;
    t.server.nPort = static_cast<std::uint32_t>(nPort);
    t.server.sCaFile = options.sExtraCaFile;
    t.server.bValidate = options.bValidateCertificates;
    // An empty path is sent as "/"; the path and the query are encoded under different rules,
    // selected by the flag.
    std::string sPath = uri.path().empty() ? "/" : uri.path();
    t.sTarget = NHTTP::sEncodeTargetBytes(sPath, false);
    if (!uri.query().empty()) t.sTarget += "?" + NHTTP::sEncodeTargetBytes(uri.query(), true);
    return true;
  } catch (const std::exception& e) {
    sError = "adresse invalide: " + sUrl + " (" + e.what() + ")";
    return false;
  }
}

bool bWriteHead(const std::string& sMethod, const STarget& t, const std::string& sBody,
                const std::string& sContentType, const SRestOptions& options, std::string& sHead,
                std::string& sError) {
  if (!bIsToken(sMethod)) {
    sError = "méthode HTTP invalide: " + sMethod;
    return false;
  }
  NHTTP::SHttpError err;
  sHead = sMethod + " " + t.sTarget + " HTTP/1.1\r\n";
  bool bOk = NHTTP::bAppendHeaderLine(sHead, "Host", t.sHostHeader, err);
  // Any non-GET method gets both headers even with an empty body, so an empty POST or DELETE sends
  // "Content-Length: 0".
  if (!sBody.empty() || sMethod != "GET") {
    bOk = bOk && NHTTP::bAppendHeaderLine(sHead, "Content-Type", sContentType, err) &&
          NHTTP::bAppendHeaderLine(sHead, "Content-Length", std::to_string(sBody.size()), err);
  }
  // The caller's headers follow; after the first refused line, the short-circuit skips the rest.
  for (const auto& h : options.aHeaders) bOk = bOk && NHTTP::bAppendHeaderLine(sHead, h.first, h.second, err);
  if (!bOk) {
    sError = "en-tête refusé: " + err.sText;
    return false;
  }
  sHead += "\r\n";
  return true;
}

// The socket is returned unconnected; TLS is attached first, which is why a failed bConnecter can
// report a handshake error.
std::unique_ptr<CSocketConnect> pNewConnection(const STarget& t) {
  auto p = std::make_unique<CSocketConnect>();
  if (t.server.bTls) {
    auto pTls = std::make_unique<NNetDialogue::CTLSChannel>(*p);
    if (!t.server.sCaFile.empty()) pTls->SetTrustFile(t.server.sCaFile);
    pTls->SetVerifyPeer(t.server.bValidate);
    // These clients present no client certificate: none is configured for them.
    pTls->SetClientCertSelection([](NCrypto::CCertificate&, const std::vector<std::string>&, bool) {
      return NNetDialogue::kSecNoClientCert;
    });
    p->AttachTLS(std::move(pTls));
  }
  return p;
}

// Gives 0 once the deadline has passed, and caps the value at 0x7fffffff ms.
std::uint32_t nRemainingMs(std::uint64_t nDeadline) {
  const std::uint64_t nNow = NSystem::TickCountMs();
  return nNow >= nDeadline
             ? 0
             : static_cast<std::uint32_t>(std::min<std::uint64_t>(nDeadline - nNow, 0x7fffffff));
}

// Joins the system text with the socket's own text: "a" and "b" give "a (b)", and either one alone
// is returned as it is.
std::string sSocketText(const CSocketConnect& s) {
  const auto& e = s.stGetError();
  std::string sText = e.sSystemText;
  if (!e.sText.empty() && e.sText != sText) sText += sText.empty() ? e.sText : " (" + e.sText + ")";
  return sText;
}

std::string sServerName(const STarget& t) { return (t.server.bTls ? "https://" : "http://") + t.sHostHeader; }

// The value of a header in a received head (first of that name), as sent.
std::string sHeaderValue(std::string_view sHead, std::string_view sName) {
  std::size_t nPos = sHead.find("\r\n");
  while (nPos != std::string_view::npos && nPos + 2 < sHead.size()) {
    std::size_t nStart = nPos + 2;
    std::size_t nEnd = sHead.find("\r\n", nStart);
    std::string_view sLine =
        sHead.substr(nStart, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - nStart);
    std::size_t nColon = sLine.find(':');
    if (nColon != std::string_view::npos && NText::EqualsNoCase(sLine.substr(0, nColon), sName)) {
      std::string_view sValue = sLine.substr(nColon + 1);
      while (!sValue.empty() && (sValue.front() == ' ' || sValue.front() == '\t')) sValue.remove_prefix(1);
      while (!sValue.empty() && (sValue.back() == ' ' || sValue.back() == '\t')) sValue.remove_suffix(1);
      return std::string(sValue);
    }
    nPos = nEnd;
  }
  return {};
}

// A case-insensitive substring search, so "keep-alive, Close" counts as close.
bool bHasCloseToken(std::string sConnection) {
  for (char& c : sConnection) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return sConnection.find("close") != std::string::npos;
}

// Whether the check refused the answer for its size: the length announced,
// or the chunks received so far, pass the limit.
bool bBodyTooLarge(const std::string& sReceived, std::size_t nHeadEnd, const SRestOptions& options,
                   bool bHead) {
  NHTTP::SFraming framing;
  const std::string_view sHead = std::string_view(sReceived).substr(0, nHeadEnd);
  NHTTP::EScan e =
      NHTTP::ScanFraming(sHead, NHTTP::EMessageKind::Answer, bHead, options.nMaxBodyBytes, framing);
  if (e == NHTTP::EScan::TooLarge) return true;
  if (e != NHTTP::EScan::Complete || framing.eBody != NHTTP::EBodyFraming::Chunked) return false;
  NHTTP::SChunkScan scan;
  scan.nPos = nHeadEnd + 4;
  return NHTTP::ScanChunked(sReceived.data(), sReceived.size(), scan, nullptr, options.nMaxBodyBytes,
                            options.nMaxHeadBytes) == NHTTP::EScan::TooLarge;
}

// Why the receive failed, from the socket's record and what had arrived.
SFailure ReceiveFailure(std::uint32_t dw, const CSocketConnect& s, const std::string& sReceived,
                        const SRestOptions& options, bool bHead, std::uint32_t nTimeoutMs) {
  const std::size_t nHeadEnd = sReceived.find("\r\n\r\n");
  SFailure f;
  const bool bHeadIn = nHeadEnd != std::string::npos && sReceived.rfind("HTTP/", 0) == 0;
  f.eStage = bHeadIn ? ERestStage::kBody : ERestStage::kResponse;
  const std::size_t nCap = options.nMaxHeadBytes + options.nMaxBodyBytes;
  if (dw & NNetDialogue::kIoFlagTimeout) {
    f.sText = "délai de " + std::to_string(nTimeoutMs) + " ms dépassé";
  } else if (s.stGetError().dwSystemError == NNetDialogue::NSocketSystem::kErrTooLarge ||
             sReceived.size() > nCap) {
    f.eStage = ERestStage::kBody;
    f.sText = "réponse plus grande que la limite de " + std::to_string(options.nMaxBodyBytes) + " octets";
  } else if (dw & NNetDialogue::kIoFlagCheck) {
    // No blank line was found within the head limit, so the head itself was too long.
    if (nHeadEnd == std::string::npos && sReceived.size() > options.nMaxHeadBytes) {
      f.sText = "en-tête de réponse plus long que la limite de " + std::to_string(options.nMaxHeadBytes) +
                " octets";
    } else if (bHeadIn && bBodyTooLarge(sReceived, nHeadEnd, options, bHead)) {
      f.sText = "réponse plus grande que la limite de " + std::to_string(options.nMaxBodyBytes) + " octets";
    } else {
      f.sText = "réponse HTTP mal formée";
    }
  } else if ((dw & NNetDialogue::kIoFlagLost) || (bIoOk(dw) && sReceived.empty())) {
    f.sText = sReceived.empty() ? "connexion fermée par le serveur sans réponse"
                                : "connexion fermée avant la fin de la réponse";
    std::string sWhy = sSocketText(s);
    if (!sWhy.empty()) f.sText += " (" + sWhy + ")";
  } else {
    f.sText = "réception impossible: " + sSocketText(s);
  }
  return f;
}

// Splits a complete answer into the response: the head as received, the
// status, and the body with only its transfer coding undone (no charset or
// other decoding: the callers want the bytes). The buffer's storage becomes
// the body's when the body is framed by its length. bWhole: nothing was
// read past the answer's end, so the connection may carry the next one.
bool bTakeAnswer(std::string& sBuffer, const NHTTP::CCompletenessCheck& check, const SRestOptions& options,
                 SRestResponse& r, bool& bWhole) {
  // nHead includes the blank line, and sHead keeps the last header's CRLF but not the blank
  // line's. For "HTTP/1.1 200 OK\r\n\r\n", nHead is 19 and sHead has 17 bytes.
  const std::size_t nHead = check.nHeadLength();
  const std::size_t nEnd = check.nMessageEnd();
  if (nHead < 4 || nEnd < nHead || nEnd > sBuffer.size() || sBuffer.rfind("HTTP/1.", 0) != 0) return false;
  bWhole = nEnd == sBuffer.size();
  r.sHead.assign(sBuffer, 0, nHead - 2);
  const std::size_t nLineEnd = r.sHead.find("\r\n");
  const std::string_view sLine = std::string_view(r.sHead).substr(0, nLineEnd);
  const std::size_t nFirst = sLine.find(' ');
  // Three digits must follow the first space. For "HTTP/1.1 200 OK", nFirst is 8, the code is read
  // at 9–11 and the reason from 13, giving "OK".
  if (nFirst == std::string_view::npos || nFirst + 4 > sLine.size()) return false;
  const std::string_view sCode = sLine.substr(nFirst + 1, 3);
  if (!std::all_of(sCode.begin(), sCode.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  r.nStatus = (sCode[0] - '0') * 100 + (sCode[1] - '0') * 10 + (sCode[2] - '0');
  if (sLine.size() > nFirst + 5) r.sReason = std::string(sLine.substr(nFirst + 5));
  r.sContentType = sHeaderValue(r.sHead, "Content-Type");
  const NHTTP::SFraming& framing = check.Framing();
  // A chunked body is decoded into r.sBody; a body framed otherwise takes over the buffer's
  // storage without a copy; with no framing, as after HEAD or a 204, the body stays empty.
  if (framing.eBody == NHTTP::EBodyFraming::Chunked) {
    NHTTP::SChunkScan scan;
    scan.nPos = nHead;
    if (NHTTP::ScanChunked(sBuffer.data(), nEnd, scan, &r.sBody, options.nMaxBodyBytes,
                           options.nMaxHeadBytes) != NHTTP::EScan::Complete)
      return false;
  } else if (framing.eBody != NHTTP::EBodyFraming::None) {
    sBuffer.resize(nEnd);
    sBuffer.erase(0, nHead);
    r.sBody = std::move(sBuffer);
  }
  return true;
}

}  // namespace

bool bSend(const std::string& sMethod, const std::string& sUrl, const std::string& sBody,
           const std::string& sContentType, const SRestOptions& options, SRestResponse& response) {
  response = SRestResponse{};
  try {
    // The timeout is clamped to 1–0x7fffffff ms, so zero or a negative value becomes 1 ms.
    const auto nTimeoutMs =
        static_cast<std::uint32_t>(std::clamp<long long>(options.timeout.count(), 1, 0x7fffffff));
    const std::uint64_t nDeadline = NSystem::TickCountMs() + nTimeoutMs;
    STarget t;
    std::string sError, sHead;
    if (!bParseTarget(sUrl, options, t, sError) ||
        !bWriteHead(sMethod, t, sBody, sContentType, options, sHead, sError))
      return bFail(response, ERestStage::kSend, sError);

    // A pooled socket skips connecting; it comes back with deadline 0, and the deadline is set
    // again below.
    std::unique_ptr<CSocketConnect> pSocket = pTakeIdle(t.server);
    if (!pSocket) {
      pSocket = pNewConnection(t);
      pSocket->SetDeadline(nDeadline);
      pSocket->SetIoTimeout(nTimeoutMs);
      // At least 1 ms, even if parsing used up the whole deadline.
      pSocket->SetConnectTimeout(std::max<std::uint32_t>(nRemainingMs(nDeadline), 1));
      if (!pSocket->bConnecter(t.server.sHost.c_str(), t.server.nPort)) {
        const bool bTls = pSocket->stGetError().dwCode == NNetDialogue::kErrHandshake;
        return bFail(response, ERestStage::kSend,
                     (bTls ? "échec de la négociation TLS avec " : "connexion impossible à ") +
                         sServerName(t) + ": " + sSocketText(*pSocket));
      }
    }
    CSocketConnect& s = *pSocket;
    s.SetDeadline(nDeadline);
    s.SetIoTimeout(nTimeoutMs);
    const std::size_t nCap = options.nMaxHeadBytes + options.nMaxBodyBytes;
    // The receive cap matches the completeness check's message limit set below.
    s.SetMaxReceiveSize(nCap);

    std::uint32_t dw = s.dwSendValue(sHead);
    // The body is sent only after the head went out whole.
    if (bIoOk(dw) && !sBody.empty()) dw = s.dwSend(sBody.data(), sBody.size());
    if (!bIoOk(dw)) {
      std::string sWhy = (dw & NNetDialogue::kIoFlagTimeout)
                             ? "délai de " + std::to_string(nTimeoutMs) + " ms dépassé"
                             : sSocketText(s);
      return bFail(response, ERestStage::kSend,
                   "envoi de la requête à " + sServerName(t) + " impossible: " + sWhy);
    }

    const bool bHeadRequest = sMethod == "HEAD";
    NHTTP::CCompletenessCheck check(NHTTP::EMessageKind::Answer);
    NHTTP::SMessageLimits limits;
    limits.nMaxHeadBytes = options.nMaxHeadBytes;
    limits.nMaxMessageBytes = nCap;
    check.SetLimits(limits);
    check.SetNoBodyExpected(bHeadRequest);
    std::string sBuffer;
    // Each chunk received is passed to the check, which decides when the answer is complete and
    // reports its length through nTotal.
    dw = s.dwReceive(sBuffer, [&](const char* p, std::size_t n, std::size_t& nTotal, bool bClosed) {
      return check.nCheck(p, n, &nTotal, bClosed);
    });
    // A peer that closes early leaves no failure bit, only an incomplete answer.
    if (!bIoOk(dw) || !(dw & NNetDialogue::kIoFlagComplete) || sBuffer.empty()) {
      SFailure f = ReceiveFailure(dw, s, sBuffer, options, bHeadRequest, nTimeoutMs);
      return bFail(response, f.eStage, f.sText);
    }
    bool bWhole = false;
    if (!bTakeAnswer(sBuffer, check, options, response, bWhole))
      return bFail(response, ERestStage::kResponse, "réponse HTTP mal formée");
    // Applies again to a decoded chunked body, whose size the receive cap bounds only with the
    // chunk framing included.
    if (response.sBody.size() > options.nMaxBodyBytes) {
      response.sBody.clear();
      return bFail(
          response, ERestStage::kBody,
          "réponse plus grande que la limite de " + std::to_string(options.nMaxBodyBytes) + " octets");
    }
    // Kept for the next request only when the server keeps it open too.
    if (bWhole && response.sHead.rfind("HTTP/1.1 ", 0) == 0 &&
        !bHasCloseToken(sHeaderValue(response.sHead, "Connection")) && s.bIsConnected()) {
      // The deadline is cleared so the idle socket is not tied to this request's deadline.
      s.SetDeadline(0);
      GiveBack(t.server, std::move(pSocket));
    }
    return true;
  } catch (const std::exception& e) {
    // Exceptions are reported under the send stage, whatever step threw them.
    return bFail(response, ERestStage::kSend, e.what());
  } catch (...) {
    return bFail(response, ERestStage::kSend, "échec inattendu");
  }
}

// Drops all pooled idle connections; later requests connect anew.
void ResetClients() { DropIdle(); }

}  // namespace NRest
