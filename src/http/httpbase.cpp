/*
 * Converts one HTTP/1.x message between wire bytes and its typed form. Parsing runs nParse, then
 * ParseMessageText, then ParseHead (start line through the subclass, headers, framing), then
 * ParseBody (slicing or dechunking, then decoding into m_body), then nAfterParse. Each step stops
 * at the first failure and leaves the code in m_error. Writing runs BeforeWrite, PrepareWrite
 * (type, charset, encoding, length headers), the start line and WriteHeaders. The content type in
 * effect and the body charset follow the Content-Type header through ApplyContentTypeHeader, and
 * m_nContentTypeSet is the fallback when that header is gone.
 */
#include "http/httpbase.h"

#include <algorithm>

#include "hostbridge/hostbridge.h"

namespace NHTTP {

CHTTPBase::CHTTPBase(EMessageKind eKind, int nContentTypeId)
    : m_eKind(eKind), m_nContentTypeSet(nContentTypeId), m_mime(MimeById(nContentTypeId)), m_check(eKind) {}

// Clears only what belongs to one message: the boundary, the limits, m_nContentTypeSet and
// m_bNoBodyExpected survive.
void CHTTPBase::Reset() {
  m_aStartTokens.clear();
  m_error.Clear();
  m_mime = MimeById(m_nContentTypeSet);
  m_sVersion = "HTTP/1.1";
  m_nVersion = kVersion11;
  m_nHeaderCharset = kCharsetUtf8;
  m_nBodyCharset = kCharsetUtf8;
  m_body.Clear();
  m_cookies.Clear();
  m_sRawBody.clear();
  m_bRawBodyInText = false;
  m_bRawBodyInContent = false;
  m_sMessageText.clear();
  m_check.Restart();
}

// The base hook succeeds and clears the record; an override can add work after a successful parse.
std::uint32_t CHTTPBase::nAfterParse() {
  m_error.Clear();
  return kErrNone;
}

std::uint32_t CHTTPBase::Fail(std::uint32_t dwCode, std::string sText) {
  m_error.Fail(dwCode, std::move(sText));
  return m_error.dwCode;
}

std::uint32_t CHTTPBase::HeadTooLarge() {
  std::string sLimit = std::to_string(m_limits.nMaxHeadBytes);
  return Fail(kErrTooLarge, NHostBridge::sMessageText(kMsgHeadTooLarge, sLimit.c_str()));
}

// A step that returned false after recording its own code keeps that code; one that recorded
// nothing reports a generic malformed message.
std::uint32_t CHTTPBase::Failed() {
  return m_error.bFailed() ? m_error.dwCode : Fail(kErrMalformed, kTextMalformed);
}

void CHTTPBase::SetLimits(const SMessageLimits& limits) {
  m_limits = limits;
  // The completeness check gets the same limits, so the receive loop and the parse refuse at the
  // same sizes.
  m_check.SetLimits(limits);
}

void CHTTPBase::SetNoBodyExpected(bool b) {
  m_bNoBodyExpected = b;
  m_check.SetNoBodyExpected(b);
}

int CHTTPBase::nIsComplete(const char* pData, std::size_t nLength, std::size_t& nExpectedTotal,
                           bool bPeerClosed) {
  return m_check.nCheck(pData, nLength, &nExpectedTotal, bPeerClosed);
}

// Splits at every single blank and keeps empty tokens: "A  B" gives "A", "", "B"; an empty line
// gives one empty token; a trailing blank gives a trailing empty token.
void CHTTPBase::SplitStartLine(std::string_view sLine, std::vector<std::string>& aTokens) const {
  aTokens.clear();
  std::size_t nPos = 0;
  while (nPos <= sLine.size()) {
    std::size_t nBlank = sLine.find(' ', nPos);
    if (nBlank == std::string_view::npos) nBlank = sLine.size();
    aTokens.emplace_back(sLine.substr(nPos, nBlank - nPos));
    nPos = nBlank + 1;
  }
}

void CHTTPBase::SetVersion(std::string_view sText) {
  m_sVersion = std::string(svTrim(sText));
  m_nVersion = nVersionId(m_sVersion);
}

// ---- Headers -----------------------------------------------------------------

void CHTTPBase::SetHeader(int nId, std::string_view sValue) {
  m_body.Headers().Set(nId, sValue);
  // Setting Content-Type also re-derives the MIME type and body charset in effect.
  if (nId == kHdrContentType) ApplyContentTypeHeader();
}

void CHTTPBase::SetHeaderByName(std::string_view sName, std::string_view sValue) {
  // A known name goes through SetHeader, so Content-Type set by name still updates the MIME type.
  if (int nId = nHeaderId(sName)) return SetHeader(nId, sValue);
  m_body.Headers().SetByName(sName, sValue);
}

bool CHTTPBase::RemoveHeader(int nId) {
  bool b = m_body.Headers().Remove(nId);
  // Without the header, the type in effect falls back to the one last set by identifier; the body
  // charset stays as it was.
  if (nId == kHdrContentType) m_mime = MimeById(m_nContentTypeSet);
  return b;
}

bool CHTTPBase::RemoveHeaderByName(std::string_view sName) {
  if (int nId = nHeaderId(sName)) return RemoveHeader(nId);
  return m_body.Headers().RemoveByName(sName);
}

std::uint32_t CHTTPBase::nAddHeaderLines(std::string_view sLines) {
  m_error.Clear();
  std::vector<std::string> aLines;
  // With nFirstHeader 0 every line is a header line, so an indented line continues the one before.
  // Blank lines are dropped, so a trailing CRLF cannot yield an empty line that the header parser
  // would refuse as nameless.
  for (std::string& sLine : SplitHeadLines(sLines, 0))
    if (!svTrim(sLine).empty()) aLines.push_back(std::move(sLine));
  SHeadLimits limits{m_limits.nMaxHeadBytes, m_limits.nMaxHeaderLines};
  if (!bParseHeaderLines(aLines, 0, m_body.Headers(), &m_cookies, limits, m_error)) return m_error.dwCode;
  ApplyContentTypeHeader();
  return kErrNone;
}

void CHTTPBase::SetContentType(int nId) {
  m_nContentTypeSet = nId;
  m_mime = MimeById(nId);
  // A type with no text removes the header rather than writing an empty Content-Type.
  if (m_mime.sType.empty()) {
    RemoveHeader(kHdrContentType);
    return;
  }
  m_body.Headers().Set(kHdrContentType, m_mime.sType);
}

void CHTTPBase::SetContentType(std::string_view sType) { SetHeader(kHdrContentType, sType); }

// The content type and body charset in effect follow the Content-Type header.
void CHTTPBase::ApplyContentTypeHeader() {
  // Without a header, nothing changes; a charset parameter, e.g. "text/xml; charset=windows-1251",
  // sets the body charset, and its absence leaves the charset as it was.
  const CHTTPHeader* p = pGetHeader(kHdrContentType);
  if (!p) return;
  m_mime = MimeByType(p->sValueText());
  std::string sCharset = p->sParam(0, "charset");
  if (!sCharset.empty()) m_nBodyCharset = nCharsetId(sCharset);
}

// ---- Parsing -----------------------------------------------------------------

std::uint32_t CHTTPBase::nParse(std::string_view sBytes) {
  // Resets first, so nothing of the previous message survives into this one.
  Reset();
  m_sMessageText.assign(sBytes);
  return ParseMessageText();
}

std::uint32_t CHTTPBase::nParse(std::string&& sBytes) {
  Reset();
  // The caller's string gets back the previous message's buffer, emptied:
  // a receive loop that alternates with parsing then reuses both buffers
  // instead of touching megabytes of fresh pages for every answer.
  m_sMessageText.swap(sBytes);
  // After the swap sBytes holds the old buffer, emptied but keeping its capacity.
  sBytes.clear();
  return ParseMessageText();
}

std::uint32_t CHTTPBase::ParseMessageText() {
  // The answer is the final one: interim answers before it are dropped.
  if (m_eKind == EMessageKind::Answer)
    if (std::size_t nInterim = nInterimAnswersLength(m_sMessageText)) m_sMessageText.erase(0, nInterim);
  const std::string_view sBytes = m_sMessageText;
  std::size_t nHeadEnd = nFindHeadEnd(sBytes.data(), sBytes.size());
  if (nHeadEnd == std::string_view::npos) {
    // Past the limit the end of the head can no longer come in time: the
    // head is too large, whatever it would have turned out to be.
    if (sBytes.size() > m_limits.nMaxHeadBytes + 3) return HeadTooLarge();
    return Fail(kErrMalformed, kTextMalformed);
  }
  SFraming framing;
  if (std::uint32_t dw = ParseHead(sBytes, nHeadEnd, framing)) return dw;
  // nHeadEnd is the offset of the CRLFCRLF, so the body starts four bytes after it.
  if (std::uint32_t dw = ParseBody(sBytes, nHeadEnd + 4, framing)) return dw;
  return nAfterParse();
}

std::uint32_t CHTTPBase::ParseHead(std::string_view sBytes, std::size_t nHeadEnd, SFraming& framing) {
  // The head is checked against its limit before it is split into lines.
  if (nHeadEnd > m_limits.nMaxHeadBytes) return HeadTooLarge();
  std::string_view sHead = sBytes.substr(0, nHeadEnd);
  std::vector<std::string> aLines = SplitHeadLines(sHead, 1);
  if (aLines.empty()) return Fail(kErrMalformed, kTextMalformed);
  SplitStartLine(aLines[0], m_aStartTokens);
  if (!bParseStartLine(aLines[0])) return Failed();
  SHeadLimits limits{m_limits.nMaxHeadBytes, m_limits.nMaxHeaderLines};
  // Starting at 1 skips the start line.
  if (!bParseHeaderLines(aLines, 1, m_body.Headers(), &m_cookies, limits, m_error)) return m_error.dwCode;
  // The body may use what the cap leaves after the head and its four-byte end. std::min keeps the
  // subtraction from wrapping: with a cap of 1000 and a head end at 2000, the body limit is 0.
  std::uint64_t nMaxBody =
      m_limits.nMaxMessageBytes - std::min<std::uint64_t>(m_limits.nMaxMessageBytes, nHeadEnd + 4);
  switch (ScanFraming(sHead, m_eKind, m_bNoBodyExpected, nMaxBody, framing)) {
    case EScan::Complete:
      break;
    case EScan::TooLarge:
      return Fail(kErrTooLarge, NHostBridge::sMessageText(kMsgBodyTooLarge,
                                                          std::to_string(m_limits.nMaxMessageBytes).c_str()));
    default:
      return Fail(kErrMalformed, kTextMalformed);
  }
  // This runs after the headers are stored, so ParseBody decodes with the type and charset that
  // Content-Type names.
  ApplyContentTypeHeader();
  return kErrNone;
}

std::uint32_t CHTTPBase::ParseBody(std::string_view sBytes, std::size_t nHeadLength,
                                   const SFraming& framing) {
  std::uint64_t nMaxBody =
      m_limits.nMaxMessageBytes - std::min<std::uint64_t>(m_limits.nMaxMessageBytes, nHeadLength);
  auto sTooLarge = [this] {
    return NHostBridge::sMessageText(kMsgBodyTooLarge, std::to_string(m_limits.nMaxMessageBytes).c_str());
  };
  // Bytes after the body's end in sRest are never read.
  std::string_view sRest = sBytes.substr(nHeadLength);
  // A body that lies whole in the message text (sBytes) is decoded from
  // there and copied out only when sRawBody asks for it.
  std::string_view sBody;
  switch (framing.eBody) {
    case EBodyFraming::None:
      break;
    case EBodyFraming::Length:
      // A declared length of 10 with 7 bytes after the head is refused; bytes past the 10th are
      // ignored.
      if (sRest.size() < framing.nLength) return Fail(kErrMalformed, kTextMalformed);  // cut short
      sBody = sRest.substr(0, static_cast<std::size_t>(framing.nLength));
      break;
    case EBodyFraming::Chunked: {
      SChunkScan scan;
      // The scan works on the whole text from the body's offset and writes the dechunked bytes
      // into m_sRawBody, which is then the body that is decoded.
      scan.nPos = nHeadLength;
      switch (
          ScanChunked(sBytes.data(), sBytes.size(), scan, &m_sRawBody, nMaxBody, m_limits.nMaxHeadBytes)) {
        case EScan::Complete:
          break;
        case EScan::TooLarge:
          return Fail(kErrTooLarge, sTooLarge());
        default:
          return Fail(kErrMalformed, NHostBridge::sMessageText(kMsgBadChunk));
      }
      sBody = m_sRawBody;
      break;
    }
    case EBodyFraming::UntilClose:
      // Everything after the head is the body, so only the cap needs checking.
      if (sRest.size() > nMaxBody) return Fail(kErrTooLarge, sTooLarge());
      sBody = sRest;
      break;
  }
  // Only slices of the message text are recorded for lazy copying; a chunked body is already in
  // m_sRawBody.
  if (framing.eBody == EBodyFraming::Length || framing.eBody == EBodyFraming::UntilClose) {
    m_nRawBodyAt = nHeadLength;
    m_nRawBodyLength = sBody.size();
    m_bRawBodyInText = true;
  }
  SDecodeContext context;
  context.limits = m_limits;
  // The charset's code page replaces the context's default only when the charset maps to a nonzero
  // page.
  if (std::uint32_t nCodePage = nCharsetCodePage(m_nBodyCharset)) context.nBodyCodePage = nCodePage;
  if (!bDecodeBody(m_body, sBody, context, m_error)) return m_error.dwCode;
  return kErrNone;
}

// The flags are mutable so this const accessor can copy the bytes once; clearing each flag after
// its copy makes later calls return the cached string.
const std::string& CHTTPBase::sRawBody() const {
  if (m_bRawBodyInContent) {
    const std::vector<std::uint8_t>& ab = m_body.vContent().abBytes();
    m_sRawBody.assign(ab.begin(), ab.end());
    m_bRawBodyInContent = false;
  }
  if (m_bRawBodyInText) {
    m_sRawBody.assign(m_sMessageText, m_nRawBodyAt, m_nRawBodyLength);
    m_bRawBodyInText = false;
  }
  return m_sRawBody;
}

// ---- Writing -----------------------------------------------------------------

std::uint32_t CHTTPBase::nWrite(const CHostVariant& vBody, std::string& sOut) {
  // sOut is cleared first and the head is built apart, so a failed write leaves sOut empty.
  sOut.clear();
  m_error.Clear();
  BeforeWrite();
  std::string sBody;
  if (!PrepareWrite(vBody, sBody)) return Failed();
  std::string sHead;
  if (!bWriteStartLine(sHead) || !WriteHeaders(sHead)) return Failed();
  sOut = std::move(sHead);
  sOut += "\r\n";
  sOut += sBody;
  return kErrNone;
}

bool CHTTPBase::PrepareWrite(const CHostVariant& vBody, std::string& sBody) {
  if (!vBody.bIsEmpty()) {
    m_body.vContent() = vBody;
    m_body.SetUndoneTransferEncoding({});  // the caller's bytes go out as given
  }
  const CHostVariant& v = m_body.vContent();
  bool bHasBody = !v.bIsEmpty() || !m_body.aParts().empty();
  // The type is derived only when no Content-Type header is set. An unknown set type with a body
  // is guessed: from the file name for a file, as octet-stream for bytes, and as text/plain
  // otherwise.
  if (!bHasContentType()) {
    SMimeType mime = MimeById(m_nContentTypeSet);
    if (!mime.bKnown() && bHasBody) {
      if (v.bIsFile())
        mime = MimeByFileName(v.sFileName());
      else
        mime = MimeById(v.bIsBytes() ? kMimeOctetStream : kMimeTextPlain);
    }
    // A type with empty text sets no header but still becomes the type in effect.
    if (!mime.sType.empty()) m_body.Headers().Set(kHdrContentType, mime.sType);
    m_mime = mime;
  }
  ApplyContentTypeHeader();
  CHTTPHeader* pType = pGetHeader(kHdrContentType);
  // The boundary is added only to a multipart type that does not already name one.
  if (pType && bIsMultipart(m_mime.nId) && !m_sBoundary.empty() && !pType->bHasParam(0, "boundary"))
    pType->SetParam("boundary", m_sBoundary);
  // The body charset's code page is used unless the header names a charset. A page of 0 falls back
  // to 65001, the UTF-8 code page.
  std::uint32_t nCodePage = nCharsetCodePage(m_nBodyCharset);
  if (pType && pType->bHasParam(0, "charset")) nCodePage = nCodePageOfCharset(pType->sParam(0, "charset"));
  // Text of a type that names a charset was read through it, whatever the type.
  bool bText = m_mime.bText || (pType && pType->bHasParam(0, "charset"));
  if (!bEncodeBody(m_body, bText, nCodePage ? nCodePage : 65001, sBody, m_error)) return false;
  // PrepareBody is asked only when the encoding produced no bytes.
  if (sBody.empty()) PrepareBody(sBody);
  // The charset parameter is added after encoding and only to text types that lack one.
  if (pType && m_mime.bText && !pType->bHasParam(0, "charset") && !sCharsetName(m_nBodyCharset).empty())
    pType->SetParam("charset", std::string(sCharsetName(m_nBodyCharset)));
  m_nWrittenBody = sBody.size();
  // The body goes whole under its length: a chunked coding read with the
  // message no longer describes it (and a reader would take it for chunks).
  m_body.Headers().Remove(kHdrTransferEncoding);
  SetHeader(kHdrContentLength, std::to_string(sBody.size()));
  // A length without a type, or a type without a length, is dropped; so is an empty body's pair.
  bool bType = bHasContentType(), bLength = pGetHeader(kHdrContentLength) != nullptr;
  if (!bType || !bLength || sBody.empty()) {
    m_body.Headers().Remove(kHdrContentType);
    m_body.Headers().Remove(kHdrContentLength);
  }
  if (sBody.empty() && bAnnouncesEmptyBody()) SetHeader(kHdrContentLength, "0");
  return true;
}

bool CHTTPBase::bWriteCookieLines(std::string& sOut) {
  std::string sCookies = sCookieHeader();
  // An empty jar text writes no line and counts as success.
  return sCookies.empty() || bAppendHeaderLine(sOut, "Cookie", sCookies, m_error);
}

// Lines go out in this order: Host when the subclass gives one and no Host header is set, then the
// jar's own lines when no Cookie header takes them in, then the known headers and the other
// headers, each in insertion order. In an answer pCookie is always null, so the Set-Cookie lines
// precede the headers.
bool CHTTPBase::WriteHeaders(std::string& sOut) {
  const CHeaderMap& headers = m_body.Headers();
  std::string sHost = sHostLine();
  if (!sHost.empty() && !headers.pGet(kHdrHost) && !bAppendHeaderLine(sOut, "Host", sHost, m_error))
    return false;
  // A request carries one Cookie line (RFC 6265 5.4): the jar's cookies
  // join a Cookie header of the message, where that header stands.
  const CHTTPHeader* pCookie = m_eKind == EMessageKind::Request ? headers.pGet(kHdrCookie) : nullptr;
  if (!m_cookies.bEmpty() && !pCookie && !bWriteCookieLines(sOut)) return false;
  for (const auto* pList : {&headers.aKnown(), &headers.aOther()})
    for (const CHTTPHeader& h : *pList) {
      std::string sValue = h.sWriteValue();
      if (&h == pCookie && !m_cookies.bEmpty()) {
        std::string sJar = sCookieHeader();
        // The jar's cookies come first: jar "a=1" with a header value "b=2" writes "a=1; b=2".
        if (!sJar.empty()) sValue = sValue.empty() ? sJar : sJar + "; " + sValue;
      }
      if (!bAppendHeaderLine(sOut, h.sName(), sValue, m_error)) return false;
    }
  return true;
}

}  // namespace NHTTP
