// The transport's frame: settings, connecting, the send's driver and the
// error record. The exchange, redirects and challenges have files of their own.
#include "transport/httptransport.h"

#include "foundation/logfile.h"
#include "hostbridge/hostbridge.h"
#include "hostbridge/settingnames.h"
#include "net/tlschannel.h"
#include "transport/transportsend.h"
#include "webservice/hostinterfaces.h"

namespace NHTTP {

namespace {

constexpr const char* kSettingTlsMinimum = NSettings::kWebServiceTlsMin;
// The largest number of minutes whose milliseconds still fit in 32 bits: 4294967295 / 60000 =
// 71582, and 71582 * 60000 = 4294920000.
constexpr std::uint32_t kMaxTimeoutMinutes = 0xFFFFFFFFu / 60000u;

}  // namespace

// Reading the TLS minimum here means a transport that is never configured still honours the
// setting at its first connect.
CHTTPTransport::CHTTPTransport(IHostObject* pHost) : m_pHost(pHost) {
  if (m_pHost) m_pHost->vGetSettingText(&m_sTlsMin, kSettingTlsMinimum);
}

CHTTPTransport::~CHTTPTransport() { m_socket.bGracefullShutdown(); }

void CHTTPTransport::Configure(const char* pszTimeoutKey, const char* pszLogKey, const char* pszLogName,
                               const char* pszLogExt) {
  if (!m_pHost) return;
  // A missing key or a setting of zero leaves the socket's time-out unchanged; 5 minutes, for
  // example, becomes 300000 ms.
  if (std::uint32_t nMinutes = pszTimeoutKey ? m_pHost->dwGetSetting(pszTimeoutKey) : 0)
    m_socket.SetIoTimeout(std::min(nMinutes, kMaxTimeoutMinutes) * 60000u);
  std::string sLog;
  if (pszLogKey) m_pHost->vGetSettingText(&sLog, pszLogKey);
  NLog::SLogSettings trace;
  // The trace starts only for a non-empty log setting that MakeLogSettings accepts; pszLogExt
  // fills in only an extension the setting left empty.
  if (!sLog.empty() && NLog::MakeLogSettings(sLog, pszLogName ? pszLogName : "", 0, trace)) {
    if (trace.sExtension.empty() && pszLogExt) trace.sExtension = pszLogExt;
    m_socket.StartTrace(trace);
  }
  // Re-read so that a value changed since construction takes effect at the next connect.
  m_sTlsMin.clear();
  m_pHost->vGetSettingText(&m_sTlsMin, kSettingTlsMinimum);
}

// Returns false so that callers can write "return Fail(...)" at each failure.
bool CHTTPTransport::Fail(std::uint32_t dwCode, std::string sText) {
  m_error.dwCode = dwCode;
  m_error.sText = std::move(sText);
  return false;
}

// TLS 1.2 unless the setting says otherwise; the older versions only when a
// legacy server needs them and the setting names them.
bool CHTTPTransport::_bApplyTlsMinimum() {
  // A plain connection has no TLS channel, so there is nothing to apply.
  NNetDialogue::CTLSChannel* pTls = m_socket.pGetTLS();
  if (!pTls) return true;
  struct SRow {
    const char* pszText;
    NNetDialogue::ETlsProtocol e;
  };
  // The value is trimmed, then matched exactly: empty or "1.2" gives TLS 1.2, and " 1.3 " gives
  // TLS 1.3. "1.4" or "TLS1.2" matches no row and fails below.
  static constexpr SRow kRows[] = {{"", NNetDialogue::ETlsProtocol::kTls12},
                                   {"1.2", NNetDialogue::ETlsProtocol::kTls12},
                                   {"1.3", NNetDialogue::ETlsProtocol::kTls13},
                                   {"1.1", NNetDialogue::ETlsProtocol::kTls11},
                                   {"1.0", NNetDialogue::ETlsProtocol::kTls10}};
  std::string_view sValue = svTrim(m_sTlsMin);
  for (const SRow& row : kRows)
    if (sValue == row.pszText) {
      pTls->SetMinimumProtocol(row.e);
      return true;
    }
  return Fail(kErrTransportGeneral, NHostBridge::sMessageText(kMsgBadTlsMinimum, m_sTlsMin.c_str()));
}

bool CHTTPTransport::bConnect(const std::string& sHostGiven, std::uint32_t nPort, bool bTls) {
  // A copy, because callers such as _bExchange pass m_sHost itself, which is cleared a few lines
  // down.
  const std::string sHost = sHostGiven;  // may be m_sHost itself, cleared below
  // The old connection and its recorded target are reset first, so a failed connect leaves m_sHost
  // empty and m_nPort at 0.
  m_socket.bGracefullShutdown();
  m_bPeerCloses = false;
  m_sHost.clear();
  m_nPort = 0;
  m_bTls = false;
  if (bTls) {
    // An existing TLS channel is kept, but the minimum protocol is applied again at every connect.
    if (!m_socket.pGetTLS()) m_socket.AttachTLS(std::make_unique<NNetDialogue::CTLSChannel>(m_socket));
    if (!_bApplyTlsMinimum()) return false;
  } else {
    m_socket.DestroyTLS();
  }
  if (!m_socket.bConnecter(sHost.c_str(), nPort)) {
    NNetDialogue::SSocketError stError = m_socket.stGetError();
    m_socket.bGracefullShutdown();
    // The system's text is preferred, and kErrConnect stands in when the socket gave no code.
    const std::string& sText = stError.sSystemText.empty() ? stError.sText : stError.sSystemText;
    return Fail(stError.dwCode ? stError.dwCode : NNetDialogue::kErrConnect, sText);
  }
  // Recorded only on success; _bExchange reconnects to exactly these values.
  m_sHost = sHost;
  m_nPort = nPort;
  m_bTls = bTls;
  return true;
}

NWWW::SAuthSettings CHTTPTransport::AuthSettings() const {
  NWWW::SAuthSettings s;
  s.sUser = m_sUser;
  s.sPassword = m_sPassword;
  s.sToken = m_sToken;
  s.nOAuthVersion = m_nOAuthVersion;
  s.mapOAuthOptions = m_mapOAuthOptions;
  // These point into this transport, so the settings must not be used after it is gone.
  s.pBody = &m_vBody;
  s.pHost = NHostBridge::pHostServices();
  s.pOAuthParams = &m_oauthParams;
  s.pHostObject = m_pHost;
  return s;
}

bool CHTTPTransport::bSend(CHTTPRequest& request, CHTTPAnswer& answer) {
  // Clearing both keeps a previous send's error or answer from showing through.
  m_error.Clear();
  answer.Reset();
  SSendState st;
  st.pAnswer = &answer;
  // An Authorization header already on the request is the caller's own.
  st.bCallerAuthorization = m_bCallerAuthorization || request.pGetHeader(kHdrAuthorization) != nullptr;
  // May be null when no scheme is set or no credentials fit; _bApplyAuthentication handles that.
  st.pAuth = NWWW::CreateAuthentification(AuthSettings(), request, m_nAuthScheme, nullptr);
  if (request.sHost().empty())
    return Fail(kErrMalformed, NHostBridge::sMessageText(kMsgBadTarget, request.sUrl().c_str()));
  if (!bConnect(request.sHost(), request.nPort(), request.bTls())) return false;
  // The order matters: credentials first, then the optional cookie probe, then the exchange loop,
  // and the first false stops the rest.
  bool bOk = _bApplyAuthentication(request, nullptr, st) && (!m_bCookieProbe || _bCookieProbe(request, st)) &&
             _bExchangeLoop(request, answer, st);
  // After a failure the connection is in no known state (a half-read
  // answer, a server still sending): it is closed, not kept for later.
  if (!bOk) m_socket.bGracefullShutdown();
  return bOk;
}

}  // namespace NHTTP
