/*
 * Parses header values into texts with parameters, following each header's syntax flags from the
 * header table, and writes them back. AddParsed takes one of four paths: credentials (a scheme
 * with parameters or a token68), comma lists, a single value with ';' parameters, or plain text.
 * Separators count only outside quotes that are closed. sWriteValue returns m_sGiven as it is
 * while m_bGiven is set. Otherwise it rebuilds the text from the parsed values. SetParam and
 * AddValue clear m_bGiven, so an edit is always written from the values. bAppendHeaderLine refuses
 * a name that is not a token, or a value holding CR, LF or NUL, before writing anything.
 */
#include "http/httpheader.h"

#include "http/httptables.h"

namespace NHTTP {

namespace {

bool IsTChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // The token characters of HTTP field names: letters, digits and these symbols.
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Whether a quoted string that opens at nOpen is closed.
bool IsClosedQuote(std::string_view s, std::size_t nOpen) {
  for (std::size_t i = nOpen + 1; i < s.size(); ++i) {
    // A backslash skips the next character, so an escaped quote does not close the string.
    if (s[i] == '\\')
      ++i;
    else if (s[i] == '"')
      return true;
  }
  return false;
}

// Splits at a separator outside double quotes. A quote that is never closed
// is a character like any other: taken as an opening one, it would hide the
// separators after it, and with them whatever a writer appends.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view s, char cSep) {
  std::vector<std::string_view> a;
  bool bQuoted = false;
  // Once one quote is found open to the end, the later ones are literal
  // too: no search to the end for each of them.
  bool bRestLiteral = false;
  std::size_t nStart = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // Inside quotes a backslash escapes the next character, even a quote or the separator.
    if (bQuoted && c == '\\') {
      ++i;
    } else if (c == '"' && (bQuoted || (!bRestLiteral && IsClosedQuote(s, i)))) {
      // A quote opens only when a closing quote follows it. For example, 'a="x;b' splits at ';'
      // into 'a="x' and 'b'.
      bQuoted = !bQuoted;
    } else if (c == '"' && !bQuoted) {
      bRestLiteral = true;
    } else if (c == cSep && !bQuoted) {
      a.push_back(s.substr(nStart, i - nStart));
      nStart = i + 1;
    }
  }
  // The last piece is always pushed, so the result is never empty. ParseWithParams relies on this
  // when it reads a[0].
  a.push_back(s.substr(nStart));
  return a;
}

bool NeedsQuotes(std::string_view s) {
  // An empty value is written as "".
  if (s.empty()) return true;
  for (char c : s)
    if (!IsTChar(c) && c != '/') return true;
  return false;
}

// Headers that carry parameters although their syntax says a single value.
bool HasParamsAnyway(int nId) {
  return nId == kHdrContentDisposition || nId == kHdrSetCookie || nId == kHdrSetCookie2;
}

SHeaderParam MakeParam(int nHeaderId, std::string_view sItem) {
  SHeaderParam p;
  std::size_t nEq = sItem.find('=');
  p.sName = std::string(svTrim(sItem.substr(0, nEq)));
  // A piece without '=' gives a parameter with an empty value.
  if (nEq != std::string_view::npos) p.sValue = Unquote(sItem.substr(nEq + 1));
  // dwKind holds the number nHeaderToken gives for this header and name.
  p.dwKind = static_cast<std::uint32_t>(nHeaderToken(nHeaderId, p.sName));
  return p;
}

// "value; name=value; ..."
SHeaderValue ParseWithParams(int nHeaderId, std::string_view s) {
  std::vector<std::string_view> a = SplitOutsideQuotes(s, ';');
  SHeaderValue v;
  // The text before the first ';' outside quotes is the value itself.
  v.sText = std::string(svTrim(a[0]));
  v.nToken = nHeaderToken(nHeaderId, v.sText);
  for (std::size_t i = 1; i < a.size(); ++i) {
    // Empty pieces, as in "a;;b", are skipped.
    if (svTrim(a[i]).empty()) continue;
    // A name that is not a token is no parameter: kept, it would be
    // written back as something else.
    SHeaderParam p = MakeParam(nHeaderId, a[i]);
    if (bIsHeaderName(p.sName)) v.aParams.push_back(std::move(p));
  }
  return v;
}

// A token68 ("abc==") rather than a name=value parameter.
bool IsToken68(std::string_view s) {
  std::size_t nEq = s.find('=');
  // True when there is no '=' at all, or when only '=' runs from the first one to the end. "abc=="
  // is a token68, "a=b" is not.
  return nEq == std::string_view::npos || s.find_first_not_of('=', nEq) == std::string_view::npos;
}

// Challenges or credentials: "Scheme a=1, b=2, Other c=3" gives one value per
// scheme with its parameters; "Basic dXNlcg==" keeps the token68 in the text.
void ParseCredentials(int nHeaderId, std::string_view s, std::vector<SHeaderValue>& aOut) {
  SHeaderValue* pCurrent = nullptr;
  for (std::string_view item : SplitOutsideQuotes(s, ',')) {
    item = svTrim(item);
    if (item.empty()) continue;
    // The leading token is either a scheme or a parameter name, depending on what follows it.
    std::size_t nToken = 0;
    while (nToken < item.size() && IsTChar(item[nToken])) ++nToken;
    std::size_t nAfter = item.find_first_not_of(" \t", nToken);
    // A token followed by '=' is a parameter of the current scheme. Before any scheme, it starts a
    // new value instead. "Digest a=1, b=2" gives Digest with parameters a and b.
    bool bParam = pCurrent != nullptr && nAfter != std::string_view::npos && item[nAfter] == '=';
    if (bParam) {
      pCurrent->aParams.push_back(MakeParam(nHeaderId, item));
      continue;
    }
    aOut.emplace_back();
    // The pointer is valid until the next emplace_back, and it is replaced right after each one.
    pCurrent = &aOut.back();
    std::string_view sScheme = item.substr(0, nToken);
    std::string_view sRest = svTrim(item.substr(nToken));
    pCurrent->sText = std::string(sScheme);
    if (sRest.empty()) continue;
    // "Basic dXNlcg==" keeps "Basic dXNlcg==" as the text, with no parameters.
    if (IsToken68(sRest)) {
      pCurrent->sText += ' ';
      pCurrent->sText += sRest;
    } else {
      pCurrent->aParams.push_back(MakeParam(nHeaderId, sRest));
    }
  }
}

bool BareCredentialParam(std::string_view sName) {
  // These credential parameters are written unquoted. All others are quoted.
  return bEqualsNoCase(sName, "algorithm") || bEqualsNoCase(sName, "qop") || bEqualsNoCase(sName, "nc");
}

}  // namespace

std::string Unquote(std::string_view s) {
  s = svTrim(s);
  // A text not wrapped in quotes, or too short to be, is returned trimmed and otherwise unchanged.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::string(s);
  std::string r;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    // A backslash takes the next character literally unless that character is the closing quote.
    // For example, "a\"b" gives a"b.
    if (s[i] == '\\' && i + 2 < s.size()) ++i;
    r += s[i];
  }
  return r;
}

std::string Quote(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    // Quote and backslash are escaped, so Unquote gives the input back.
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + '"';
}

bool bIsHeaderName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsTChar(c)) return false;
  return true;
}

const SHeaderParam* SHeaderValue::pParam(std::string_view sName) const {
  for (const SHeaderParam& p : aParams)
    if (bEqualsNoCase(p.sName, sName)) return &p;
  return nullptr;
}

CHTTPHeader::CHTTPHeader(int nId, std::string sName) : m_nId(nId), m_sName(std::move(sName)) {}

std::uint32_t CHTTPHeader::dwSyntax() const {
  // An id absent from the table is treated as a plain single value.
  const SHeaderRow* p = pHeaderRow(m_nId);
  return p ? p->dwSyntax : kSyntaxValue;
}

std::string CHTTPHeader::sValueText(std::size_t n) const {
  return n < m_aValues.size() ? m_aValues[n].sText : std::string();
}

std::string CHTTPHeader::sParam(std::size_t nValue, std::string_view sName) const {
  if (nValue >= m_aValues.size()) return {};
  const SHeaderParam* p = m_aValues[nValue].pParam(sName);
  return p ? p->sValue : std::string();
}

bool CHTTPHeader::bHasParam(std::size_t nValue, std::string_view sName) const {
  return nValue < m_aValues.size() && m_aValues[nValue].pParam(sName) != nullptr;
}

void CHTTPHeader::SetParam(std::string_view sName, std::string sValue) {
  // Any edit drops the text kept as given, so writing uses the parsed values.
  m_bGiven = false;
  // The parameter goes to the last value, which is created empty when there is none.
  if (m_aValues.empty()) m_aValues.emplace_back();
  SHeaderValue& v = m_aValues.back();
  for (SHeaderParam& p : v.aParams)
    if (bEqualsNoCase(p.sName, sName)) {
      p.sValue = std::move(sValue);
      return;
    }
  // Names are matched ignoring case. A new name is kept as spelled.
  v.aParams.push_back(SHeaderParam{std::string(sName), std::move(sValue),
                                   static_cast<std::uint32_t>(nHeaderToken(m_nId, sName))});
}

void CHTTPHeader::AddValue(std::string sText) {
  m_bGiven = false;
  SHeaderValue v;
  v.nToken = nHeaderToken(m_nId, sText);
  v.sText = std::move(sText);
  m_aValues.push_back(std::move(v));
}

void CHTTPHeader::AddParsed(std::string_view sText) {
  std::uint32_t dwFlags = dwSyntax();
  sText = svTrim(sText);
  // Credentials are tested first, so they win over the list and parameter flags.
  if (dwFlags & kSyntaxCredentials) {
    ParseCredentials(m_nId, sText, m_aValues);
  } else if (dwFlags & kSyntaxList) {
    for (std::string_view item : SplitOutsideQuotes(sText, ',')) {
      if (svTrim(item).empty()) continue;
      // Each comma item of a parameter list gets its own ';' parameters.
      if (dwFlags & kSyntaxParams)
        m_aValues.push_back(ParseWithParams(m_nId, item));
      else
        AddValue(std::string(svTrim(item)));
    }
  } else if ((dwFlags & kSyntaxParams) || HasParamsAnyway(m_nId)) {
    // Content-Disposition and Set-Cookie headers take this path even without the parameter flag.
    m_aValues.push_back(ParseWithParams(m_nId, sText));
  } else {
    // The whole trimmed text becomes one value, with no splitting.
    AddValue(std::string(sText));
  }
}

std::string CHTTPHeader::sWriteValue() const {
  if (m_bGiven) return m_sGiven;
  bool bCredentials = (dwSyntax() & kSyntaxCredentials) != 0;
  std::string s;
  for (std::size_t i = 0; i < m_aValues.size(); ++i) {
    const SHeaderValue& v = m_aValues[i];
    if (i) s += ", ";
    s += v.sText;
    for (std::size_t j = 0; j < v.aParams.size(); ++j) {
      const SHeaderParam& p = v.aParams[j];
      if (bCredentials) {
        // The first parameter follows the scheme after a space, and the rest are separated by
        // commas, for example Digest a="1", b="2".
        s += j ? ", " : " ";
        s += p.sName + "=";
        s += BareCredentialParam(p.sName) ? p.sValue : Quote(p.sValue);
      } else {
        // Other headers write "; name=value", quoting only when the value needs it.
        s += "; " + p.sName + "=";
        s += NeedsQuotes(p.sValue) ? Quote(p.sValue) : p.sValue;
      }
    }
  }
  return s;
}

}  // namespace NHTTP

#include "hostbridge/hostbridge.h"

namespace NHTTP {

bool bAppendHeaderLine(std::string& sOut, std::string_view sName, std::string_view sValue, SHttpError& err) {
  // The view is built with an explicit length of 3, so the NUL is part of the searched set. A bare
  // literal would end before it.
  if (!bIsHeaderName(sName) ||
      sValue.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    // At most 64 characters of the name are shown, with CR, LF and NUL blanked so the message
    // stays on one line.
    std::string sShown(sName.substr(0, 64));
    for (char& c : sShown)
      if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return err.Fail(kErrHeaderText, NHostBridge::sMessageText(kMsgHeaderText, sShown.c_str()));
  }
  // Nothing reaches sOut unless both the name and the value passed the test.
  sOut.append(sName);
  sOut += ": ";
  sOut.append(sValue);
  sOut += "\r\n";
  return true;
}

}  // namespace NHTTP
