/*
 * Builds and reads the request side of a message: method, server address, path and query
 * parameters, which become the start line, the Host value and the URL. Parameters live in one
 * list, where each pair records whether it came from a target or a form body and whether its
 * original text should be written back. bSetTarget and bParseStartLine fill the list through
 * ParseQuery, and nAfterParse adds a received form body's fields to it. On writing, PrepareBody
 * decides which pairs go in the body, and sTarget writes the rest through sEncodeTargetBytes.
 */
#include "http/httprequest.h"

#include <algorithm>

#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"

namespace NHTTP {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Letters, digits, the unreserved and sub-delimiter marks, ':', '@' and '/' pass unescaped; '?'
// passes only in a query. A lone '%' is not in the set, so it is escaped.
bool IsAllowed(unsigned char c, bool bQuery) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  if (std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos)
    return true;
  return bQuery && c == '?';
}

std::string Encoded(std::string_view s, bool bEncode) {
  return bEncode ? NText::UrlEncode(s) : std::string(s);
}

}  // namespace

// A '%' counts as an existing escape only when two hex digits follow it, so "%41" is kept but
// "%zz" becomes "%25zz". Every other disallowed byte is written as '%' and two uppercase hex
// digits: a space (0x20) becomes "%20" and 0xC3 becomes "%C3".
std::string sEncodeTargetBytes(std::string_view s, bool bQuery) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    bool bEscape = c == '%' && i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2]);
    if (bEscape || IsAllowed(c, bQuery)) {
      r += static_cast<char>(c);
    } else {
      r += '%';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
  }
  return r;
}

// The path is stored as given; an empty path only turns into "/" when the target or cookie path is
// written.
CHTTPRequest::CHTTPRequest(int nContentTypeId, std::uint32_t nMethod, std::string_view sPath)
    : CHTTPBase(EMessageKind::Request, nContentTypeId) {
  SetMethod(nMethod);
  m_sPath = std::string(sPath);
}

// The query list is cleared here as well, because it belongs to the request and not to the message
// state that CHTTPBase resets.
void CHTTPRequest::Reset() {
  CHTTPBase::Reset();
  m_aQuery.clear();
}

// A number without a method text leaves the method unset with empty text, so bWriteStartLine later
// picks GET or POST.
void CHTTPRequest::SetMethod(std::uint32_t nMethod) {
  std::string_view s = sMethodText(nMethod);
  m_nMethod = s.empty() ? kMethodNotSet : nMethod;
  m_sMethod = std::string(s);
}

// The text is kept as sent, after trimming; its identifier comes from nMethodId and may be unknown
// while the text stays usable.
void CHTTPRequest::SetMethod(std::string_view sText) {
  m_sMethod = std::string(svTrim(sText));
  m_nMethod = nMethodId(m_sMethod);
}

void CHTTPRequest::SetServer(std::string sHost, std::uint32_t nPort, bool bTls) {
  m_sHost = std::move(sHost);
  m_nPort = nPort;
  m_bTls = bTls;
}

// Appends even when the name already exists. No as-given text is stored, so the pair is always
// written from its name, value and flags.
void CHTTPRequest::AddQueryParameter(std::string sName, std::string sValue, std::uint8_t nFlags) {
  SQueryParam p;
  p.sName = std::move(sName);
  p.sValue = std::move(sValue);
  p.nFlags = nFlags;
  m_aQuery.push_back(std::move(p));
}

// Searches target pairs and form-body pairs alike.
const std::string* CHTTPRequest::pQueryValue(std::string_view sName) const {
  for (const SQueryParam& p : m_aQuery)
    if (p.sName == sName) return &p.sValue;
  return nullptr;
}

// A pair with as-given text is written verbatim. Otherwise the high nibble of nFlags decides
// whether the name is URL-encoded and the low nibble decides the value, so flags 0x0F encode only
// the value.
std::string CHTTPRequest::sPairsText(bool bBody) const {
  std::string s;
  for (const SQueryParam& p : m_aQuery) {
    if (p.bFromBody != bBody) continue;
    if (!s.empty()) s += '&';
    if (p.bHasAsGiven)
      s += p.sAsGiven;
    else
      s += Encoded(p.sName, (p.nFlags & 0xF0) != 0) + "=" + Encoded(p.sValue, (p.nFlags & 0x0F) != 0);
  }
  return s;
}

// The joined pairs go through the query escaping as well, which catches bytes that flags left raw.
// Escapes that UrlEncode or the URL already made are kept, so nothing is encoded twice.
std::string CHTTPRequest::sQueryText() const { return sEncodeTargetBytes(sPairsText(false), true); }

std::string CHTTPRequest::sTarget() const {
  std::string s =
      sEncodeTargetBytes(m_sPath.empty() ? std::string_view("/") : std::string_view(m_sPath), false);
  std::string sQuery = sQueryText();
  if (!sQuery.empty()) s += m_sSeparator + sQuery;
  return s;
}

// A colon in the host is taken to mean an IPv6 literal, which needs brackets. The port is omitted
// only when it is the scheme's default: host "::1" on port 80 without TLS gives "[::1]", and on
// port 8080 it gives "[::1]:8080".
std::string CHTTPRequest::sHostLine() const {
  if (m_sHost.empty()) return {};
  bool bIpv6 = m_sHost.find(':') != std::string::npos;
  std::string s = bIpv6 ? "[" + m_sHost + "]" : m_sHost;
  bool bDefaultPort = m_nPort == (m_bTls ? 443u : 80u);
  if (!bDefaultPort) {
    s += ':';
    s += std::to_string(m_nPort);
  }
  return s;
}

// True only for POST, PUT and PATCH, compared against the host bridge's method codes.
bool CHTTPRequest::bAnnouncesEmptyBody() const {
  using namespace NHostBridge;
  return m_nMethod == nMethodCode("POST") || m_nMethod == nMethodCode("PUT") ||
         m_nMethod == nMethodCode("PATCH");
}

std::string CHTTPRequest::sUrl() const {
  return std::string(m_bTls ? "https://" : "http://") + sHostLine() + sTarget();
}

// Pairs are split on '&', and empty pairs from "a&&b" or a trailing '&' are skipped. The loop runs
// while nPos <= size so that the last pair is read, and an empty text runs once and adds nothing.
// A pair without '=' gives a name with an empty value. If either half fails to decode, the call
// returns false with kErrParameters set.
bool CHTTPRequest::ParseQuery(std::string_view sText, bool bFromBody) {
  // A new target replaces the parameters of the old one; form fields stay
  // with the body.
  if (!bFromBody)
    m_aQuery.erase(
        std::remove_if(m_aQuery.begin(), m_aQuery.end(), [](const SQueryParam& p) { return !p.bFromBody; }),
        m_aQuery.end());
  std::size_t nPos = 0;
  while (nPos <= sText.size()) {
    std::size_t nAmp = sText.find('&', nPos);
    if (nAmp == std::string_view::npos) nAmp = sText.size();
    std::string_view sPair = sText.substr(nPos, nAmp - nPos);
    nPos = nAmp + 1;
    if (sPair.empty()) continue;
    std::size_t nEq = sPair.find('=');
    SQueryParam p;
    bool bOk = NText::UrlDecode(sPair.substr(0, nEq), p.sName);
    if (nEq != std::string_view::npos) bOk = NText::UrlDecode(sPair.substr(nEq + 1), p.sValue) && bOk;
    if (!bOk) return m_error.Fail(kErrParameters, kTextParameters);
    p.sAsGiven = std::string(sPair);
    p.bHasAsGiven = true;
    p.bFromBody = bFromBody;
    m_aQuery.push_back(std::move(p));
  }
  return true;
}

namespace {

// "user:password@host:port" (the host may be an IPv6 literal in brackets):
// the user information goes out, host and port stay. False when the host
// is missing or holds blanks or separators, or the port is not 1..65535.
bool SplitAuthority(std::string_view sAuthority, std::string& sHostOut, std::uint32_t& nPort,
                    std::string* psUser, std::string* psPassword) {
  // The last '@' ends the user information, so an '@' inside a password stays with the password.
  // The password is split at the first ':'.
  std::size_t nAt = sAuthority.rfind('@');
  if (nAt != std::string_view::npos) {
    std::string_view sUserInfo = sAuthority.substr(0, nAt);
    std::size_t nColon = sUserInfo.find(':');
    if (psUser) NText::UrlDecode(sUserInfo.substr(0, nColon), *psUser);
    if (psPassword && nColon != std::string_view::npos)
      NText::UrlDecode(sUserInfo.substr(nColon + 1), *psPassword);
    sAuthority.remove_prefix(nAt + 1);
  }
  std::string_view sHost = sAuthority, sPort;
  bool bPortFollows = false;
  // A missing ']' takes the rest as the host. After ']' only nothing or ":port" is accepted, so
  // "[::1]x" is refused.
  if (!sAuthority.empty() && sAuthority.front() == '[') {
    std::size_t nClose = std::min(sAuthority.find(']'), sAuthority.size());
    sHost = sAuthority.substr(1, nClose - 1);
    std::string_view sAfter = sAuthority.substr(std::min(nClose + 1, sAuthority.size()));
    if (!sAfter.empty() && sAfter.front() != ':') return false;
    bPortFollows = !sAfter.empty();
    if (bPortFollows) sPort = sAfter.substr(1);
  } else if (std::size_t nColon = sAuthority.rfind(':'); nColon != std::string_view::npos) {
    sHost = sAuthority.substr(0, nColon);
    sPort = sAuthority.substr(nColon + 1);
  }
  if (!sPort.empty()) {
    // At most five digits, all decimal, so stoul cannot throw. "8080" is accepted, while "0" and
    // "70000" are refused.
    if (sPort.size() > 5 || sPort.find_first_not_of("0123456789") != std::string_view::npos) return false;
    unsigned long n = std::stoul(std::string(sPort));
    if (n == 0 || n > 65535) return false;
    nPort = static_cast<std::uint32_t>(n);
  }
  // The explicit length 7 makes the embedded NUL part of the rejected set.
  if (sHost.empty() || sHost.find_first_of(std::string_view(" \t\r\n\0/\\", 7)) != std::string_view::npos)
    return false;
  sHostOut = std::string(sHost);
  return true;
}

}  // namespace

bool CHTTPRequest::bSetTarget(std::string_view sUrl, std::string* psUser, std::string* psPassword) {
  m_error.Clear();
  std::string_view sRest = sUrl;
  bool bHttps = bStartsWithNoCase(sUrl, "https://");
  if (bHttps || bStartsWithNoCase(sUrl, "http://")) {
    sRest.remove_prefix(bHttps ? 8 : 7);
    std::size_t nAuthorityEnd = sRest.find_first_of("/?#");
    std::string_view sAuthority = sRest.substr(0, nAuthorityEnd);
    sRest = nAuthorityEnd == std::string_view::npos ? std::string_view() : sRest.substr(nAuthorityEnd);
    std::string sHost;
    std::uint32_t nPort = bHttps ? 443 : 80;
    if (!SplitAuthority(sAuthority, sHost, nPort, psUser, psPassword))
      return m_error.Fail(kErrMalformed, NHostBridge::sMessageText(kMsgBadTarget, std::string(sUrl).c_str()));
    SetServer(std::move(sHost), nPort, bHttps);
  }
  std::size_t nHash = sRest.find('#');
  if (nHash != std::string_view::npos) sRest = sRest.substr(0, nHash);  // fragments are never sent
  std::size_t nQuestion = sRest.find('?');
  m_sPath = std::string(sRest.substr(0, nQuestion));
  // A target made of only a query, such as "?x=1", gets the path "/".
  if (m_sPath.empty()) m_sPath.push_back('/');
  return ParseQuery(nQuestion == std::string_view::npos ? std::string_view() : sRest.substr(nQuestion + 1));
}

// The target lies between the first and last space, so "GET /a b HTTP/1.1" gives the target "/a
// b". Fewer than two spaces is refused. The version is set before the method and target are
// checked.
bool CHTTPRequest::bParseStartLine(std::string_view sLine) {
  std::size_t nFirst = sLine.find(' ');
  std::size_t nLast = sLine.rfind(' ');
  if (nFirst == std::string_view::npos || nFirst == nLast) return false;
  SetMethod(sLine.substr(0, nFirst));
  SetVersion(sLine.substr(nLast + 1));
  std::string_view sTarget = svTrim(sLine.substr(nFirst + 1, nLast - nFirst - 1));
  if (m_sMethod.empty() || sTarget.empty()) return false;
  return bSetTarget(sTarget);
}

std::uint32_t CHTTPRequest::nAfterParse() {
  CHTTPBase::nAfterParse();
  // Only a POST whose content type is URL-encoded form data has its body read as pairs.
  if (m_nMethod != kMethodPost || nContentType() != kMimeFormUrlEncoded) return kErrNone;
  // The form's fields join the parameters of the target for the reader; the
  // body keeps them, so that writing the request again sends them once.
  return ParseQuery(vContent().sText(), true) ? kErrNone : m_error.dwCode;
}

bool CHTTPRequest::bFormBody() const { return nContentType() == kMimeFormUrlEncoded; }

// The marking runs once. If no pair is marked as a body field yet, every pair without as-given
// text (those added by AddQueryParameter) becomes one, while pairs from the URL stay in the
// target. Later calls find the marks already set and write the same body.
void CHTTPRequest::PrepareBody(std::string& sBody) {
  if (!bFormBody() || m_aQuery.empty()) return;
  // A form request without a body of its own sends the parameters added to
  // it as the body (those of its URL stay in the target), and they stay body
  // fields: a later write (a reconnect, a challenge, a redirect that brings
  // a query of its own) sends the same fields, once, in the body.
  bool bMarked =
      std::any_of(m_aQuery.begin(), m_aQuery.end(), [](const SQueryParam& p) { return p.bFromBody; });
  if (!bMarked)
    for (SQueryParam& p : m_aQuery) p.bFromBody = !p.bHasAsGiven;
  sBody = sPairsText(true);
}

void CHTTPRequest::BeforeWrite() {
  // The caller's own cookies belong to the server the request first goes to, on every path.
  if (!m_sHost.empty()) Cookies().BindTo(m_sHost, "/");
}

bool CHTTPRequest::bWriteStartLine(std::string& sOut) {
  // An unset method becomes POST when there is a body with a content type, and GET otherwise.
  if (m_nMethod == kMethodNotSet)
    SetMethod(nWrittenBodyLength() && bHasContentType() ? kMethodPost : kMethodGet);
  // The token check keeps spaces, CR and LF out of the start line.
  if (!bIsHeaderName(m_sMethod)) return m_error.Fail(kErrMalformed, kTextMalformed);  // a method is a token
  sOut += m_sMethod + " " + sTarget() + " " + sVersion() + "\r\n";
  return true;
}

// Cookies are chosen for the current host, path (or "/") and scheme security.
std::string CHTTPRequest::sCookieHeader() const {
  return Cookies().sCookieHeader(m_sHost, m_sPath.empty() ? std::string_view("/") : std::string_view(m_sPath),
                                 m_bTls);
}

void CHTTPRequest::CopyCookiesFrom(const CCookieJar& received) {
  Cookies().CopyFrom(received, m_sHost, m_sPath.empty() ? std::string_view("/") : std::string_view(m_sPath));
}

}  // namespace NHTTP
