// One HTTP/1.x message with typed headers, cookies and a MIME body, and its
// conversion from and to the bytes on the wire. Not thread-safe: one thread
// uses a message at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/cookiejar.h"
#include "http/httpcomplete.h"
#include "http/httperrors.h"
#include "http/httptables.h"
#include "http/mimeentity.h"
#include "webservice/hostvariant.h"

namespace NNetDialogue {
class CSocketBase;
}

namespace NHTTP {

class CHTTPBase {
 public:
  CHTTPBase(EMessageKind eKind, int nContentTypeId);
  virtual ~CHTTPBase() = default;                            // slot 0
  virtual void Reset();                                      // slot 1
  virtual std::uint32_t nAfterParse();                       // slot 2
  virtual bool bParseStartLine(std::string_view sLine) = 0;  // slot 3
  virtual bool bWriteStartLine(std::string& sOut) = 0;       // slot 4

  // Parses one complete received message (bytes after its end are ignored).
  // Returns 0 or the error code, which stays in the error record.
  std::uint32_t nParse(std::string_view sBytes);
  std::uint32_t nParse(const char* pData, std::size_t nLength) {
    return nParse(std::string_view(pData, nLength));
  }
  std::uint32_t nParse(const char* pszBytes) { return nParse(std::string_view(pszBytes)); }
  // The same, keeping the bytes as the message text without a copy (a
  // received answer of many megabytes is not copied whole once more);
  // sBytes is left empty, holding the previous message's buffer for reuse.
  std::uint32_t nParse(std::string&& sBytes);
  // Writes the whole message with vBody as its body (an empty value keeps
  // the body the message already holds). Returns 0 or the error code.
  std::uint32_t nWrite(const CHostVariant& vBody, std::string& sOut);

  // The completeness check for the receive loop (see CCompletenessCheck),
  // in the shape of the sockets' callback (net/socketbase.h):
  //   answer.SetRequestMethod(request.nMethod());
  //   answer.Completeness().Restart();
  //   socket.dwReceiveValue(sBytes, [&](const char* p, std::size_t n, std::size_t& nTotal, bool bClosed) {
  //     return answer.nIsComplete(p, n, nTotal, bClosed); });
  int nIsComplete(const char* pData, std::size_t nLength, std::size_t& nExpectedTotal,
                  bool bPeerClosed = false);
  CCompletenessCheck& Completeness() { return m_check; }

  // Receives one message from the socket and parses it: the same as the
  // receive loop with nIsComplete followed by nParse, except that a large
  // body with nothing to decode (a byte string framed by its length) is read
  // straight into the content, not through the message text, which then
  // holds the head only. Returns the socket's result word (net/socketcodes.h);
  // when it carries no failure, dwError() holds the parse result. sBuffer is
  // the receive buffer, left empty for the next call to reuse.
  std::uint32_t dwReceiveFrom(NNetDialogue::CSocketBase& socket, std::string& sBuffer);

  // ---- Headers ----
  // Set replaces (list headers gain the values); Content-Type goes through
  // SetContentType.
  void SetHeader(int nId, std::string_view sValue);
  void SetHeaderByName(std::string_view sName, std::string_view sValue);
  const CHTTPHeader* pGetHeader(int nId) const { return m_body.Headers().pGet(nId); }
  CHTTPHeader* pGetHeader(int nId) { return m_body.Headers().pGet(nId); }
  const CHTTPHeader* pGetHeaderByName(std::string_view sName) const {
    return m_body.Headers().pGetByName(sName);
  }
  bool RemoveHeader(int nId);
  bool RemoveHeaderByName(std::string_view sName);
  const CHeaderMap& Headers() const { return m_body.Headers(); }
  // Parses CRLF-separated "Name: value" lines given by a caller into the
  // headers ("Set-Cookie" lines into the cookie jar). Returns 0 or the code.
  std::uint32_t nAddHeaderLines(std::string_view sLines);

  // ---- Content type and charsets ----
  void SetContentType(int nId);
  void SetContentType(std::string_view sType);
  int nContentTypeSet() const { return m_nContentTypeSet; }
  int nContentType() const { return m_mime.nId; }  // in effect
  const SMimeType& Mime() const { return m_mime; }
  bool bHasContentType() const { return pGetHeader(kHdrContentType) != nullptr; }
  // The boundary that a multipart Content-Type carries when written.
  void SetBoundary(std::string sBoundary) { m_sBoundary = std::move(sBoundary); }
  const std::string& sBoundary() const { return m_sBoundary; }
  int nHeaderCharset() const { return m_nHeaderCharset; }
  int nBodyCharset() const { return m_nBodyCharset; }
  void SetBodyCharset(int nId) { m_nBodyCharset = nId; }

  // ---- Version ----
  const std::string& sVersion() const { return m_sVersion; }
  int nVersion() const { return m_nVersion; }
  void SetVersion(std::string_view sText);

  // ---- Body ----
  CMimeEntity& Body() { return m_body; }
  const CMimeEntity& Body() const { return m_body; }
  const CHostVariant& vContent() const { return m_body.vMainContent(); }
  // The body bytes as received, after the transfer coding was undone.
  const std::string& sRawBody() const;
  // The whole message as received by nParse (see dwReceiveFrom).
  const std::string& sMessageText() const { return m_sMessageText; }
  const std::vector<std::string>& aStartLineTokens() const { return m_aStartTokens; }

  CCookieJar& Cookies() { return m_cookies; }
  const CCookieJar& Cookies() const { return m_cookies; }

  // ---- Error record of the last parse or write ----
  std::uint32_t dwError() const { return m_error.dwCode; }
  const std::string& sError() const { return m_error.sText; }
  const SHttpError& Error() const { return m_error; }

  void SetLimits(const SMessageLimits& limits);
  const SMessageLimits& Limits() const { return m_limits; }
  // The message has no body whatever its head says (an answer to HEAD).
  // Kept across Reset: it belongs to the exchange, not to the message.
  void SetNoBodyExpected(bool b);

 protected:
  std::uint32_t Fail(std::uint32_t dwCode, std::string sText);
  std::uint32_t Failed();  // the code already in the record
  std::uint32_t HeadTooLarge();
  // The "Cookie" header value this message carries when written.
  virtual std::string sCookieHeader() const { return m_cookies.sAllCookies(); }
  // The header lines of the cookie jar: one "Cookie" line (an answer writes
  // "Set-Cookie" lines instead). False with the error set for a line break.
  virtual bool bWriteCookieLines(std::string& sOut);
  // The body to write when the message holds none (a form request's pairs).
  virtual void PrepareBody(std::string& /*sBody*/) {}
  // The Host value that writing puts first when no Host header is set.
  virtual std::string sHostLine() const { return {}; }
  virtual void BeforeWrite() {}
  // Whether an empty body is still announced with "Content-Length: 0": servers
  // answer 411 to a POST, PUT or PATCH that carries no length at all.
  virtual bool bAnnouncesEmptyBody() const { return false; }
  std::size_t nWrittenBodyLength() const { return m_nWrittenBody; }
  void SplitStartLine(std::string_view sLine, std::vector<std::string>& aTokens) const;

  EMessageKind m_eKind;
  std::vector<std::string> m_aStartTokens;
  SHttpError m_error;

 private:
  std::uint32_t ParseMessageText();
  // Start line and headers of the head that ends at nHeadEnd (the offset of
  // its empty line), and the framing they give the body.
  std::uint32_t ParseHead(std::string_view sBytes, std::size_t nHeadEnd, SFraming& framing);
  std::uint32_t ParseBody(std::string_view sBytes, std::size_t nHeadLength, const SFraming& framing);
  bool PrepareWrite(const CHostVariant& vBody, std::string& sBody);
  void ApplyContentTypeHeader();
  bool WriteHeaders(std::string& sOut);

  int m_nContentTypeSet;
  SMimeType m_mime;
  std::string m_sVersion = "HTTP/1.1";
  int m_nVersion = kVersion11;
  int m_nHeaderCharset = kCharsetUtf8;
  int m_nBodyCharset = kCharsetUtf8;
  std::string m_sBoundary;
  CMimeEntity m_body;
  CCookieJar m_cookies;
  mutable std::string m_sRawBody;
  // A body framed by its length or the close is a slice of the message
  // text until sRawBody copies it out.
  std::size_t m_nRawBodyAt = 0;
  std::size_t m_nRawBodyLength = 0;
  mutable bool m_bRawBodyInText = false;
  // A body read straight into the content is copied out by sRawBody.
  mutable bool m_bRawBodyInContent = false;
  std::string m_sMessageText;
  SMessageLimits m_limits;
  CCompletenessCheck m_check;
  bool m_bNoBodyExpected = false;
  std::size_t m_nWrittenBody = 0;
};

}  // namespace NHTTP
