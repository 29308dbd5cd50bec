// OAuth 1.0a signing (RFC 5849 3.4): the signature base string is the
// method, the normalised URL and the sorted parameters, each percent-encoded;
// the key is the consumer secret and the token secret. Nothing of the key,
// the secrets or the signature is traced.
#include "auth/oauth1.h"

#include <ctime>
#include <map>
#include <mutex>
#include <set>

#include "auth/oautherrors.h"
#include "foundation/hash.h"
#include "foundation/requestid.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "http/httpanswer.h"
#include "http/httpheader.h"

namespace NWWW {

namespace {

// Guards the two test values below, which every object of this class in the process shares;
// SetNonceAndTimestampForTesting writes them and _NewNonceAndTimestamp reads them.
std::mutex g_testMutex;
std::string g_sTestNonce;
std::int64_t g_nTestTimestamp = 0;

// Lower-cases ASCII only, so bytes outside A-Z (UTF-8 sequences included) stay as they are
// whatever the locale.
std::string sLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The host and port the request's Host header carries.
void HostAndPort(const NHTTP::CHTTPRequest& request, std::string& sHost, std::uint32_t& nPort) {
  // These are the request's own host and port, and they stay the result when the request carries
  // no Host header.
  sHost = request.sHost();
  nPort = request.nPort();
  const NHTTP::CHTTPHeader* pHost = request.pGetHeader(NHTTP::kHdrHost);
  if (!pHost) return;
  std::string s = pHost->sValueText(0);
  // The last colon is the port separator in "[::1]:8080". In "[::1]" it lies before the "]", so
  // the find(']') < nColon test keeps the literal whole.
  std::size_t nColon = s.rfind(':');
  bool bBracketed = !s.empty() && s.front() == '[';
  if (nColon != std::string::npos && (!bBracketed || s.find(']') < nColon)) {
    // strtoul stops at the first non-digit. "Example.com:8443" gives port 8443 and host
    // "Example.com"; "example.com:" gives port 0.
    nPort = static_cast<std::uint32_t>(std::strtoul(s.c_str() + nColon + 1, nullptr, 10));
    s.resize(nColon);
  } else {
    // A Host header without a port yields 0, which sNormalisedUrl treats as the scheme default and
    // leaves out of the URL.
    nPort = 0;
  }
  // The brackets are stripped so that sNormalisedUrl can recognise an IPv6 host by its colon and
  // add them back exactly once.
  if (bBracketed && s.size() >= 2 && s.back() == ']') s = s.substr(1, s.size() - 2);
  sHost = s;
}

}  // namespace

CAuthentificationOAuth1::CAuthentificationOAuth1(IHostServices* pHost, const char* pszConsumerKey,
                                                 const char* pszConsumerSecret,
                                                 const NHTTP::CHTTPRequest& request,
                                                 const CHostVariant* pBody)
    : CAuthentificationOAuth(pHost, pszConsumerKey, pszConsumerSecret), m_request(request) {
  // Without a body m_vBody stays empty, and sBaseString then signs no form fields.
  if (pBody) m_vBody = *pBody;
}

void CAuthentificationOAuth1::SetNonceAndTimestampForTesting(std::string sNonce, std::int64_t nTimestamp) {
  std::lock_guard<std::mutex> lock(g_testMutex);
  g_sTestNonce = std::move(sNonce);
  g_nTestTimestamp = nTimestamp;
}

void CAuthentificationOAuth1::_NewNonceAndTimestamp() {
  {
    std::lock_guard<std::mutex> lock(g_testMutex);
    // The fixed values apply only while the shared test nonce is non-empty, and the lock is
    // released before the fresh values below are made.
    if (!g_sTestNonce.empty()) {
      m_sNonce = g_sTestNonce;
      m_sTimestamp = std::to_string(g_nTestTimestamp);
      return;
    }
  }
  // The nonce is a new request id as decimal text and the timestamp is seconds since the epoch.
  // Both are kept so that bSign writes into the header exactly the values sBaseString signed.
  m_sNonce = std::to_string(NRequestId::NewRequestId());
  m_sTimestamp = std::to_string(static_cast<long long>(std::time(nullptr)));
}

std::string CAuthentificationOAuth1::sNormalisedUrl(const NHTTP::CHTTPRequest& request) const {
  std::string sHost;
  std::uint32_t nPort = 0;
  HostAndPort(request, sHost, nPort);
  const bool bTls = request.bTls();
  std::string s = bTls ? "https://" : "http://";
  // Only the host is lower-cased; the path keeps its case.
  sHost = sLower(sHost);
  s += sHost.find(':') != std::string::npos ? "[" + sHost + "]" : sHost;
  if (nPort != 0 && nPort != (bTls ? 443u : 80u)) s += ":" + std::to_string(nPort);
  const std::string& sPath = request.sPath();
  // Only the path is appended here. Query parameters enter the signature through sBaseString's
  // parameter list instead.
  s += sPath.empty() ? "/" : NHTTP::sEncodeTargetBytes(sPath, false);
  return s;
}

std::string CAuthentificationOAuth1::sBaseString(const NHTTP::CHTTPRequest& request,
                                                 const std::string& sToken) const {
  // Name -> sorted values, both sorted byte for byte (RFC 5849 3.4.1.3.2
  // sorts the encoded pairs; encoding keeps the byte order of the
  // characters it leaves alone, and the oauth_ names need none).
  std::map<std::string, std::multiset<std::string>> mParams;
  for (const NHTTP::SQueryParam& q : request.aQuery()) {
    // A part the caller gave already encoded is signed as it will be read.
    std::string sName = (q.nFlags & 0xF0) ? q.sName : NText::UrlDecode(q.sName);
    std::string sValue = (q.nFlags & 0x0F) ? q.sValue : NText::UrlDecode(q.sValue);
    // The multiset keeps duplicates, so "a=1&a=1" contributes two pairs.
    mParams[sOAuthEncode(sName)].insert(sOAuthEncode(sValue));
  }
  mParams["oauth_consumer_key"].insert(sOAuthEncode(m_sUser));
  mParams["oauth_signature_method"].insert("HMAC-SHA1");
  mParams["oauth_timestamp"].insert(sOAuthEncode(m_sTimestamp));
  mParams["oauth_nonce"].insert(sOAuthEncode(m_sNonce));
  mParams["oauth_version"].insert("1.0");
  // oauth_token is signed even when empty, as in the request-token step, where it gives
  // "oauth_token=".
  mParams["oauth_token"].insert(sOAuthEncode(sToken));
  // Body fields are signed only for form-urlencoded content with a non-empty body.
  if (request.nContentType() == NHTTP::kMimeFormUrlEncoded && !m_vBody.bIsEmpty()) {
    TFormFields aForm;
    bParseForm(m_vBody.sText(), aForm);
    for (const auto& [sName, sValue] : aForm) mParams[sOAuthEncode(sName)].insert(sOAuthEncode(sValue));
  }
  std::string sParams;
  // Map and set order give the sort: names, then values within a name. For example {a:{2,1},
  // b:{x}} gives "a=1&a=2&b=x".
  for (const auto& [sName, setValues] : mParams)
    for (const std::string& sValue : setValues) {
      if (!sParams.empty()) sParams += '&';
      sParams += sName + '=' + sValue;
    }
  // The joined parameter text is encoded again as a whole, so its "=" and "&" become %3D and %26.
  // The method goes in as the request holds it.
  return request.sMethod() + '&' + sOAuthEncode(sNormalisedUrl(request)) + '&' + sOAuthEncode(sParams);
}

std::string CAuthentificationOAuth1::sSignature(const std::string& sBaseString,
                                                const std::string& sConsumerSecret,
                                                const std::string& sTokenSecret) {
  // With no token secret the key ends in "&", e.g. "cs&".
  std::string sKey = sOAuthEncode(sConsumerSecret) + '&' + sOAuthEncode(sTokenSecret);
  std::vector<std::uint8_t> ab = CHashGen::Hmac(CHashGen::kHashSHA1, sKey, sBaseString);
  // HMAC-SHA1 yields 20 bytes, which Base64 turns into 28 characters ending in "=".
  return NText::Base64Encode(ab.data(), ab.size());
}

bool CAuthentificationOAuth1::bSign(NHTTP::CHTTPRequest& request, const std::string& sToken,
                                    const std::string& sTokenSecret) {
  m_error.Clear();
  // On failure this returns before a nonce is made or the request is touched.
  if (!bCheckHeaderText(m_sUser, "oauth_consumer_key") || !bCheckHeaderText(sToken, "oauth_token"))
    return false;
  // Must precede sBaseString, which signs the nonce and timestamp made here.
  _NewNonceAndTimestamp();
  const std::string sSig = sSignature(sBaseString(request, sToken), m_sPassword, sTokenSecret);
  // The header writer quotes each value and separates them with ", ".
  request.RemoveHeader(NHTTP::kHdrAuthorization);
  // The header is rebuilt from nothing on each call, so a signature from an earlier step never
  // stays beside the new one.
  request.SetHeader(NHTTP::kHdrAuthorization, "OAuth");
  NHTTP::CHTTPHeader& h = *request.pGetHeader(NHTTP::kHdrAuthorization);
  h.SetParam("oauth_consumer_key", sOAuthEncode(m_sUser));
  h.SetParam("oauth_signature_method", "HMAC-SHA1");
  h.SetParam("oauth_timestamp", m_sTimestamp);
  h.SetParam("oauth_nonce", m_sNonce);
  h.SetParam("oauth_version", "1.0");
  h.SetParam("oauth_token", sOAuthEncode(sToken));
  // The Base64 signature is encoded so that its "+", "/" and "=" reach the server intact.
  h.SetParam("oauth_signature", sOAuthEncode(sSig));
  return true;
}

bool CAuthentificationOAuth1::_bRetarget(NHTTP::CHTTPRequest& request, const std::string& sUrl) {
  // The caller's request is replaced by a new text/plain POST. Only the stored request's
  // User-Agent carries over, with a fixed name when it has none.
  NHTTP::CHTTPRequest token(NHTTP::kMimeTextPlain, NHTTP::kMethodPost);
  // If the URL is rejected, the caller's request is left as it was and the error text comes from
  // the new request.
  if (!token.bSetTarget(sUrl)) return Fail(kErrOAuthGeneral, token.sError());
  token.SetHeader(NHTTP::kHdrUserAgent, m_request.pGetHeader(NHTTP::kHdrUserAgent)
                                            ? m_request.pGetHeader(NHTTP::kHdrUserAgent)->sValueText(0)
                                            : "QUIRN");
  request = std::move(token);
  // Kept for the message _bReadToken gives when an answer lacks the token fields.
  m_sLastUrl = sUrl;
  return true;
}

bool CAuthentificationOAuth1::_bReadToken(const NHTTP::CHTTPAnswer& answer, std::string& sToken,
                                          std::string& sSecret) {
  TFormFields aFields;
  const std::string* pToken = nullptr;
  const std::string* pSecret = nullptr;
  if (bParseForm(answer.sRawBody(), aFields)) {
    pToken = pFormValue(aFields, "oauth_token");
    pSecret = pFormValue(aFields, "oauth_token_secret");
  }
  // Both fields must be present in a body that parses as a form; otherwise this fails, naming the
  // last URL.
  if (!pToken || !pSecret)
    return Fail(kErrOAuthTokenAnswer, NHostBridge::sMessageText(kMsgOAuth1NoForm, m_sLastUrl.c_str()));
  sToken = *pToken;  // an empty token is accepted: the next signature carries it empty
  sSecret = *pSecret;
  return true;
}

bool CAuthentificationOAuth1::bSignForRequestToken(NHTTP::CHTTPRequest& request) {
  m_error.Clear();
  // The request-token step signs with an empty token and secret, so its key is the encoded
  // consumer secret followed by "&".
  return _bRetarget(request, m_params.sAuthorizationEndpoint) && bSign(request, "", "");
}

bool CAuthentificationOAuth1::bSignForAccessToken(NHTTP::CHTTPRequest& request,
                                                  const NHTTP::CHTTPAnswer& answer) {
  m_error.Clear();
  std::string sToken, sSecret;
  // The answer is read before retargeting, so a bad answer leaves the request untouched.
  return _bReadToken(answer, sToken, sSecret) && _bRetarget(request, m_params.sTokenEndpoint) &&
         bSign(request, sToken, sSecret);
}

bool CAuthentificationOAuth1::bSignRequest(NHTTP::CHTTPRequest& request, const NHTTP::CHTTPAnswer* pAnswer) {
  m_error.Clear();
  std::string sToken, sSecret;
  if (pAnswer) {
    if (!_bReadToken(*pAnswer, sToken, sSecret)) return false;
  } else {
    // Without an answer, a token or secret missing from the parameter block stays empty.
    auto it = m_params.mTokenParams.find("oauth_token");
    if (it != m_params.mTokenParams.end()) sToken = it->second;
    it = m_params.mTokenParams.find("oauth_token_secret");
    if (it != m_params.mTokenParams.end()) sSecret = it->second;
  }
  // The real request is restored from the constructor's copy, discarding the token requests that
  // _bRetarget put into request.
  request = m_request;
  return bSign(request, sToken, sSecret);
}

}  // namespace NWWW
