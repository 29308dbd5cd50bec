/*
 * Gathers what one web service call needs (server, credentials, OAuth settings, body, extra header
 * text, client certificate), hands it to the HTTP transport and keeps the answer for later reads.
 * The setters only store values. _bSend copies all of them into the transport just before each
 * send, so a change takes effect on the next call. The answer readers work on m_answer, which
 * ResetAnswer clears before every send and authorization, together with the cached raw body. The
 * OAuth setters do nothing unless m_nScheme is already kWSAuthOAuth, as SetAuthentication sets it.
 * Failures go through Fail, which records a code and text and returns false.
 */
#include "webservice/clientwsbase.h"

#include <memory>
#include <utility>

#include "crypto/certstore.h"
#include "hostbridge/hostbridge.h"
#include "hostbridge/settingnames.h"
#include "http/httptables.h"
#include "http/mimeentity.h"
#include "net/tlschannel.h"
#include "webservice/answeraccess.h"
#include "webservice/clientcertfile.h"
#include "webservice/parameters.h"
#include "webservice/serveraddress.h"
#include "webservice/wserrors.h"

namespace NWebService {
namespace {

std::string sText(const char* psz) { return psz ? std::string(psz) : std::string(); }

CHostVariant Copy(const CHostVariant* p) { return p ? *p : CHostVariant(); }

// The transport keeps OAuth options as texts by decimal key.
std::map<std::string, std::string> TransportOptions(const TOAuthOptions& m) {
  std::map<std::string, std::string> r;
  // Key 7 becomes "7", and each value keeps only its text form.
  for (const auto& [nKey, v] : m) r[std::to_string(nKey)] = v.sText();
  return r;
}

bool bStartsWithUrlScheme(std::string_view s) {
  return NHTTP::bStartsWithNoCase(s, "http://") || NHTTP::bStartsWithNoCase(s, "https://");
}

}  // namespace

CClientWebService::CClientWebService(IHostObject* pHost) : m_pHost(pHost), m_transport(pHost) {
  // The host object is held for the service's whole lifetime and released in the destructor.
  if (m_pHost) m_pHost->nAddRef();
  InitParam(NSettings::kWebServiceTimeout, NSettings::kClientWebServiceLog, "LOG_WS", "txt");
}

CClientWebService::~CClientWebService() {
  if (m_pHost) m_pHost->nRelease();
}

std::uint32_t CClientWebService::nAddRef() { return ++m_nRefCount; }

std::uint32_t CClientWebService::nRelease() {
  // A count of one or less means this is the last reference. The object deletes itself, so nothing
  // may touch it after the call returns 0.
  if (m_nRefCount <= 1) {
    m_nRefCount = 0;
    delete this;
    return 0;
  }
  return --m_nRefCount;
}

void CClientWebService::SetContentType(const CHostVariant* pContentType) {
  m_vContentType = Copy(pContentType);
}

void CClientWebService::InitParam(const char* pszTimeoutKey, const char* pszLogKey, const char* pszLogName,
                                  const char* pszLogExtension) {
  // Without a host object, neither the transport nor the certificate settings are configured.
  if (!m_pHost) return;
  m_transport.Configure(sText(pszTimeoutKey).c_str(), sText(pszLogKey).c_str(), sText(pszLogName).c_str(),
                        sText(pszLogExtension).c_str());
  // A CA trusted besides the system's, for services with a private CA.
  std::string sCaFile;
  m_pHost->vGetSettingText(&sCaFile, NSettings::kWebServiceCaFile);
  // The extra CA file belongs to the certificate store, not to this service. The first service
  // that sets one keeps it, and later services naming another file leave it unchanged.
  if (!sCaFile.empty() && NCrypto::CCertStore::sExtraCaFile().empty())
    NCrypto::CCertStore::SetExtraCaFile(sCaFile);
  // Seconds, for hosts that need a finer time-out than whole minutes; it
  // bounds the connection and every wait for data.
  if (std::uint32_t nSeconds = m_pHost->dwGetSetting(NSettings::kWebServiceTimeoutSeconds)) {
    // Values above 4,000,000 seconds are capped at 4,000,000,000 ms, because multiplying larger
    // values by 1000 would overflow 32 bits. For example, 30 seconds becomes 30000 ms. A zero
    // setting leaves the socket's time-outs as they were.
    std::uint32_t nMs = nSeconds > 4000000 ? 4000000000u : nSeconds * 1000;
    m_transport.Socket().SetIoTimeout(nMs);
    m_transport.Socket().SetConnectTimeout(nMs);
  }
  // Only the file name and password are kept here. The certificate is read later, when a TLS
  // request is sent.
  m_pHost->vGetSettingText(&m_sClientCertFile, NSettings::kWebServiceClientCert);
  m_pHost->vGetSettingText(&m_sClientCertPassword, NSettings::kWebServiceClientCertPassword);
}

void CClientWebService::SetToken(const char* psz) { m_sToken = sText(psz); }

void CClientWebService::AddHeaderFormulas(const std::vector<std::string>& aNames,
                                          const std::vector<std::string>& aFormulas) {
  // Pairs are appended after any already registered. The surplus entries of the longer list are
  // dropped.
  std::size_t n = std::min(aNames.size(), aFormulas.size());
  for (std::size_t i = 0; i < n; ++i) m_transport.HeaderFormulas().push_back({aNames[i], aFormulas[i]});
}

void CClientWebService::SetHeaderFormulas(const TWSHeaderFormulas& aFormulas) {
  std::vector<NHTTP::SHeaderFormula> a;
  a.reserve(aFormulas.size());
  for (const SWSHeaderFormula& f : aFormulas) a.push_back({f.sName, f.sFormula});
  // Unlike AddHeaderFormulas, this replaces the whole list.
  m_transport.SetHeaderFormulas(std::move(a));
}

void CClientWebService::SetTimestampFormula(const char* psz) { m_transport.SetTimestampFormula(sText(psz)); }

void CClientWebService::SetBody(const CHostVariant* pBody, const CHostVariant* pContentType) {
  m_vBody = Copy(pBody);
  m_vContentType = Copy(pContentType);
}

void CClientWebService::SetHeaderText(const CHostVariant* pText) { m_vHeaderText = Copy(pText); }

// The pointer refers into m_answer itself, so what it shows changes with the next send or
// ResetAnswer.
const CHostVariant* CClientWebService::pGetAnswerContent() { return &m_answer.vContent(); }

CHostVariant* CClientWebService::GetAnswerContent(CHostVariant* pOut) {
  if (pOut) *pOut = m_answer.vContent();
  return pOut;
}

bool CClientWebService::bGetAnswerContentType(int* pnContentType) {
  int n = 0;
  if (!bAnswerContentType(m_answer, n)) return false;
  if (pnContentType) *pnContentType = n;
  return true;
}

bool CClientWebService::bGetAnswerHeaderParameter(int nHeaderId, const char* pszName, CHostVariant* pOut) {
  CHostVariant v;
  if (!bAnswerHeaderParameter(m_answer, nHeaderId, sText(pszName), v)) return false;
  if (pOut) *pOut = std::move(v);
  return true;
}

CHostVariant CClientWebService::GetAnswerHeaderValue(int nHeaderId, int nIndex) {
  return AnswerHeaderValue(m_answer, nHeaderId, nIndex);
}

CHostVariant CClientWebService::GetAnswerHeaderParameterValue(int nHeaderId, const char* pszName) {
  CHostVariant v;
  // The found-or-absent result is dropped, so an absent header and an empty parameter both give an
  // empty value.
  bAnswerHeaderParameter(m_answer, nHeaderId, sText(pszName), v);
  return v;
}

CHostVariant CClientWebService::GetAnswerCookies() { return AnswerCookies(m_answer); }

void CClientWebService::EnablePreliminaryRequest() { m_transport.SetCookieProbe(true); }

bool CClientWebService::bSetServer(const char* pszAddress, std::uint32_t nDefaultPort, bool bSecure) {
  SServerAddress a = SplitServerAddress(sText(pszAddress), nDefaultPort, bSecure);
  m_bSecure = bSecure;
  m_sHost = std::move(a.sHost);
  m_nPort = a.nPort;
  return true;
}

void CClientWebService::SetAuthentication(const char* pszUser, const char* pszPassword,
                                          std::uint32_t nScheme) {
  m_nScheme = nScheme;
  std::string sUser = sText(pszUser);
  // An empty user changes only the scheme and leaves earlier credentials or an earlier token in
  // place.
  if (sUser.empty()) return;
  // For Bearer, the user argument carries the token and the password is ignored.
  if (nScheme == kWSAuthBearer) {
    m_sToken = std::move(sUser);
  } else {
    m_sUser = std::move(sUser);
    m_sPassword = sText(pszPassword);
  }
}

void CClientWebService::SetOAuth1Keys(const char* pszConsumerKey, const char* pszConsumerSecret) {
  // The keys travel as user and password, and nVariant 1 selects OAuth 1. A later
  // SetOAuthParameters replaces nVariant with its own.
  if (m_nScheme != kWSAuthOAuth) return;
  m_oauth.nVariant = 1;
  m_sUser = sText(pszConsumerKey);
  m_sPassword = sText(pszConsumerSecret);
}

void CClientWebService::SetOAuthParameters(const SOAuthParameters& params, TOAuthOptions* pOptions) {
  if (m_nScheme != kWSAuthOAuth) return;
  m_oauth = params;
  // The swap hands the previous options back through the caller's map instead of copying them.
  if (pOptions) m_oauthOptions.swap(*pOptions);
}

void CClientWebService::SetOAuthParameters(const SOAuthParameters& params, const TOAuthOptions& options) {
  if (m_nScheme != kWSAuthOAuth) return;
  m_oauth = params;
  m_oauthOptions = options;
}

CHostVariant CClientWebService::GetAnswerText(bool bAsLines) { return AnswerText(m_answer, bAsLines); }

void CClientWebService::ResetAnswer() {
  m_answer.Reset();
  // The cached raw body must be dropped with the answer, or pGetAnswerBody would return the
  // previous answer's bytes.
  m_vRawBody.Clear();
  m_bRawBodyReady = false;
}

bool CClientWebService::bExecute(const char* pszPath, const char* pszSubPath, const TWSParamMap& mParams) {
  return bExecute(pszPath, pszSubPath, ParametersFromMap(mParams));
}

bool CClientWebService::bExecute(const char* pszPath, const char* pszSubPath, const TWSValueMap& mParams) {
  return bExecute(pszPath, pszSubPath, ParametersFromMap(mParams));
}

bool CClientWebService::bExecute(const char* pszPath, const char* pszSubPath, const char* pszParams) {
  TWSParameters aParams;
  ParseParameters(pszParams, &aParams);
  return bExecute(pszPath, pszSubPath, aParams);
}

bool CClientWebService::bExecute(const char* pszPath, const char* pszSubPath,
                                 const std::vector<std::string>& aNames,
                                 const std::vector<CHostVariant>& aValues) {
  // Names and values pair by position, so differing lengths fail with both counts in the message,
  // for example "3" and "2".
  if (aNames.size() != aValues.size()) {
    std::string s1 = std::to_string(aNames.size()), s2 = std::to_string(aValues.size());
    return FailMessage(kMsgListLengths, s1.c_str(), s2.c_str());
  }
  TWSParamMap m;
  for (std::size_t i = 0; i < aNames.size(); ++i)
    m.emplace(aNames[i], SWSParamValue{aValues[i], kWSEncodeBoth});
  return bExecute(pszPath, pszSubPath, m);
}

bool CClientWebService::bExecute(const char* pszPath, const char* pszSubPath,
                                 const std::vector<std::string>& aLines) {
  TWSParameters aParams;
  for (const std::string& sLine : aLines) {
    SWSParameter p;
    // Lines that do not parse as a parameter are skipped without an error.
    if (bParseParameterField(sLine, p)) aParams.push_back(std::move(p));
  }
  return bExecute(pszPath, pszSubPath, aParams);
}

TWSValueMap CClientWebService::GetAnswerAttachments() { return AnswerAttachments(m_answer); }

const CHostVariant* CClientWebService::pGetAnswerBody() {
  // A body kept as received (bytes, nothing decoded) already is the content:
  // no copy of a body that may be many megabytes.
  const CHostVariant& vContent = m_answer.Body().vContent();
  // The content itself is returned only for a single entity kept as bytes. Otherwise the raw body
  // is built once per answer and cached until ResetAnswer.
  if (vContent.bIsBytes() && m_answer.Body().aParts().empty() &&
      NHTTP::bKeepsBytesAsReceived(m_answer.Body()))
    return &vContent;
  if (!m_bRawBodyReady) {
    m_vRawBody = AnswerRawBody(m_answer);
    m_bRawBodyReady = true;
  }
  return &m_vRawBody;
}

CHostVariant* CClientWebService::GetAnswerBody(CHostVariant* pOut) {
  if (pOut) *pOut = *pGetAnswerBody();
  return pOut;
}

bool CClientWebService::bAuthorizeServer(const char* pszServer) {
  ResetAnswer();
  m_transport.SetUser(m_sUser);
  m_transport.SetPassword(m_sPassword);
  m_transport.OAuthOptions() = TransportOptions(m_oauthOptions);
  m_transport.SetOAuthParameters(m_oauth);
  // On failure, the transport's code and text become this service's last error.
  if (m_transport.bAuthorizeServer(sText(pszServer).c_str(), m_answer)) return true;
  return Fail(m_transport.dwGetError(), m_transport.sGetError());
}

void CClientWebService::ParseParameters(const char* pszText, TWSParameters* pOut) {
  if (pOut) ParseParameterText(sText(pszText), *pOut);
}

std::string CClientWebService::sUserAgent() const {
  IHostServices* pServices = m_pHost ? m_pHost->pGetHostServices() : nullptr;
  // Without host services the agent is the bare name. With them, the host's text after its first
  // six characters follows a slash.
  if (!pServices) return "QUIRN";
  std::string sVersion;
  pServices->vGetNameAndVersion(&sVersion);
  // The text starts with the host's six-character name; a shorter one is kept whole.
  return "QUIRN/" + (sVersion.size() >= 6 ? sVersion.substr(6) : sVersion);
}

bool CClientWebService::_bBuildRequest(std::uint32_t nMethod, int nContentTypeId, const std::string& sPath,
                                       const TWSParameters& aQuery, const std::string& sBoundary,
                                       NHTTP::CHTTPRequest& request) {
  request.SetMethod(nMethod);
  // A path given as an absolute URL names its own server, and any user
  // information in it becomes Basic credentials, sent in a header instead.
  std::string_view sTarget = sPath;
  if (sTarget.size() > 1 && sTarget.front() == '/' && bStartsWithUrlScheme(sTarget.substr(1)))
    sTarget.remove_prefix(1);
  bool bAbsolute = bStartsWithUrlScheme(sTarget);
  if (bAbsolute) {
    std::string sUser, sPassword;
    if (!request.bSetTarget(sTarget, &sUser, &sPassword))
      return FailMessage(kMsgRequestText, request.sError().c_str());
    // The URL's user information replaces the stored credentials and switches the scheme to Basic,
    // which stays in effect for later requests too.
    if (!sUser.empty()) {
      m_sUser = std::move(sUser);
      m_sPassword = std::move(sPassword);
      m_nScheme = kWSAuthBasic;
    }
  } else {
    request.SetPath(sPath);
  }
  for (const SWSParameter& p : aQuery) request.AddQueryParameter(p.sName, sValueText(p.vValue), p.nFlags);
  if (!sBoundary.empty()) request.SetBoundary(sBoundary);
  if (nContentTypeId) request.SetContentType(nContentTypeId);
  request.SetHeader(NHTTP::kHdrConnection, "keep-alive");
  request.SetHeader(NHTTP::kHdrUserAgent, sUserAgent());
  // For an absolute URL, bSetTarget has already set host, port and TLS. The configured server
  // applies only to relative paths.
  if (!bAbsolute) request.SetServer(m_sHost, m_nPort, m_bSecure);
  // This is reset for each request and set again only when the caller's header text brings its own
  // Authorization header.
  m_transport.SetCallerAuthorization(false);
  std::string sHeaderText = m_vHeaderText.sText();
  if (!sHeaderText.empty()) {
    if (request.nAddHeaderLines(sHeaderText) != NHTTP::kErrNone)
      return Fail(request.dwError(), request.sError());
    m_transport.SetCallerAuthorization(request.pGetHeader(NHTTP::kHdrAuthorization) != nullptr);
  }
  return true;
}

bool CClientWebService::_bSend(NHTTP::CHTTPRequest& request, const CHostVariant& vBody) {
  m_transport.SetAuthScheme(m_nScheme);
  m_transport.SetUser(m_sUser);
  m_transport.SetPassword(m_sPassword);
  m_transport.SetBearerToken(m_sToken);
  m_transport.SetOAuthVersion(static_cast<int>(m_oauth.nVariant));
  m_transport.OAuthOptions() = TransportOptions(m_oauthOptions);
  m_transport.SetOAuthParameters(m_oauth);
  m_transport.SetRequestBody(vBody);
  // The answer is cleared after the transport is configured but before the certificate step, so a
  // certificate failure leaves an empty answer.
  ResetAnswer();
  if (!_bPrepareClientCertificate(request)) return false;
  // Clearing here makes the error reported below belong to this send only.
  m_transport.ClearError();
  if (m_transport.bSend(request, m_answer)) return true;
  return Fail(m_transport.dwGetError(), m_transport.sGetError());
}

bool CClientWebService::_bPrepareClientCertificate(const NHTTP::CHTTPRequest& request) {
  NNetDialogue::CSocketConnect& socket = m_transport.Socket();
  // Nothing is loaded when no file is configured, the request is plain HTTP, or the socket already
  // carries a TLS channel. In that last case, a channel attached by an earlier send stays in use.
  if (m_sClientCertFile.empty() || !request.bTls() || socket.pGetTLS()) return true;
  NCrypto::CCertificate cert;
  std::vector<NCrypto::CCertificate> aChain;
  std::string sError;
  if (!bLoadClientCertificate(m_sClientCertFile, m_sClientCertPassword, cert, sError, &aChain))
    return Fail(kErrWSGeneral, sError);
  auto pChannel = std::make_unique<NNetDialogue::CTLSChannel>(socket);
  pChannel->SetClientChain(std::move(aChain));
  pChannel->SetClientCertSelection(
      [cert](NCrypto::CCertificate& out, const std::vector<std::string>&, bool bRequired) -> std::int32_t {
        if (!bRequired) return NNetDialogue::kSecNoClientCert;
        out = cert;
        return NNetDialogue::kSecOk;
      });
  socket.AttachTLS(std::move(pChannel));
  return true;
}

// Returning false lets callers write return Fail(...). The code and text stay until the next
// failure.
bool CClientWebService::Fail(std::uint32_t dwCode, std::string sText) {
  m_dwLastError = dwCode;
  m_sLastError = std::move(sText);
  return false;
}

bool CClientWebService::FailMessage(std::uint32_t nMessage, const char* psz1, const char* psz2) {
  return Fail(kErrWSGeneral, NHostBridge::sMessageText(nMessage, psz1, psz2));
}

}  // namespace NWebService
