// The HTTP transport of the generic web service client: one outgoing
// connection (TLS for https), the credentials of each send, computed headers,
// the exchange with one reconnect when the connection is lost while the
// answer is awaited, redirects (301, 302) and authentication challenges (401).
//
// How a client drives it:
//   CHTTPTransport transport(pHostObject);
//   transport.Configure("WEBSERVICE_TIMEOUT", "CLIENTWEBSERVICE_LOG", "LOG_WS", "txt");
//   transport.SetAuthScheme(NWWW::kAuthBasic);          // credentials, once
//   transport.SetUser("alice"); transport.SetPassword("secret");
//   NHTTP::CHTTPRequest request(NHTTP::kMimeJson, NHTTP::kMethodGet);
//   request.bSetTarget("https://api.example/v1/items?page=2");
//   NHTTP::CHTTPAnswer answer;
//   if (!transport.bSend(request, answer))
//     report(transport.dwGetError(), transport.sGetError());
//   else use(answer.nStatusCode(), answer.sRawBody());
// Every send opens a fresh connection to the request's server; the request
// is retargeted in place by redirects. One thread at a time.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auth/authfactory.h"
#include "auth/oauth2.h"
#include "http/httpanswer.h"
#include "http/httpformulas.h"
#include "http/httprequest.h"
#include "net/socketconnect.h"
#include "transport/transporterrors.h"
#include "webservice/hostvariant.h"

class IHostObject;
class IHostServices;

namespace NHTTP {

class CHTTPTransport {
 public:
  // pHost (may be null) answers the settings; the transport does not keep a
  // reference on it: the client that owns the transport does.
  explicit CHTTPTransport(IHostObject* pHost = nullptr);
  ~CHTTPTransport();
  CHTTPTransport(const CHTTPTransport&) = delete;
  CHTTPTransport& operator=(const CHTTPTransport&) = delete;

  // Reads the settings: a non-zero number of minutes under pszTimeoutKey sets
  // the socket time-out; a non-empty folder under pszLogKey starts the socket
  // trace into a log named from pszLogName and pszLogExt. WEBSERVICE_TLS_MIN
  // ("1.2" by default, "1.3"; "1.0" and "1.1" only when set so) is read too.
  void Configure(const char* pszTimeoutKey, const char* pszLogKey, const char* pszLogName,
                 const char* pszLogExt);

  // Closes the current connection and opens one to host and port (TLS when
  // bTls). False with the error record filled.
  bool bConnect(const std::string& sHost, std::uint32_t nPort, bool bTls);
  // The whole exchange: connect to the request's server, credentials,
  // computed headers, send, receive, redirects and challenges. True when the
  // final answer's status is 1xx or 2xx; otherwise false with the error
  // record filled (the answer then holds what was received, if anything).
  bool bSend(CHTTPRequest& request, CHTTPAnswer& answer);
  // The OAuth 2 authorization of a server ("https://host:port", or a bare
  // mail host name): the browser flow always runs and the token goes to the
  // host's token store. False with the error record filled.
  bool bAuthorizeServer(const char* pszServer, CHTTPAnswer& answer);

  // ---- Credentials ----
  void SetAuthScheme(std::uint32_t nScheme) { m_nAuthScheme = nScheme; }
  std::uint32_t nAuthScheme() const { return m_nAuthScheme; }
  void SetUser(std::string s) { m_sUser = std::move(s); }
  void SetPassword(std::string s) { m_sPassword = std::move(s); }
  void SetBearerToken(std::string s) { m_sToken = std::move(s); }
  const std::string& sUser() const { return m_sUser; }
  // The request already carries the caller's own Authorization header: the
  // transport adds none until a 401 asks for its own credentials.
  void SetCallerAuthorization(bool b) { m_bCallerAuthorization = b; }
  bool bCallerAuthorization() const { return m_bCallerAuthorization; }
  // OAuth variant (1 or 2) and option map, handed to the OAuth classes.
  void SetOAuthVersion(int n) { m_nOAuthVersion = n; }
  std::map<std::string, std::string>& OAuthOptions() { return m_mapOAuthOptions; }
  void SetOAuthParameters(const SOAuthParameters& params) { m_oauthParams = params; }

  // ---- Request shaping ----
  // Send each request once first only to collect the cookies it is given.
  void SetCookieProbe(bool b) { m_bCookieProbe = b; }
  // Headers whose values come from formulas of the host's formula engine,
  // and the formula of the timestamp they may use (empty: the clock).
  void SetHeaderFormulas(std::vector<SHeaderFormula> a) { m_aFormulas = std::move(a); }
  std::vector<SHeaderFormula>& HeaderFormulas() { return m_aFormulas; }
  void SetTimestampFormula(std::string s) { m_sTimestampFormula = std::move(s); }
  // The body written with every request of a send (empty: the request's own).
  void SetRequestBody(CHostVariant v) { m_vBody = std::move(v); }
  const CHostVariant& vRequestBody() const { return m_vBody; }

  // ---- Limits ----
  // Redirects followed per send (a cycle A -> B -> A ends there).
  void SetMaxRedirects(int n) { m_nMaxRedirects = n; }
  // 401 answers taken per send before the send fails.
  void SetMaxChallenges(int n) { m_nMaxChallenges = n; }

  // ---- Results ----
  const STransportError& stGetError() const { return m_error; }
  std::uint32_t dwGetError() const { return m_error.dwCode; }
  const std::string& sGetError() const { return m_error.sText; }
  void ClearError() { m_error.Clear(); }

  // The socket (time-outs, trace, TLS checks for tests).
  NNetDialogue::CSocketConnect& Socket() { return m_socket; }
  const std::string& sCurrentHost() const { return m_sHost; }
  std::uint32_t nCurrentPort() const { return m_nPort; }
  bool bCurrentTls() const { return m_bTls; }

 private:
  struct SSendState;
  bool _bApplyAuthentication(CHTTPRequest& request, const CHTTPAnswer* pAnswer, SSendState& st);
  bool _bCookieProbe(CHTTPRequest& request, SSendState& st);
  bool _bExchangeLoop(CHTTPRequest& request, CHTTPAnswer& answer, SSendState& st);
  bool _bComputeHeaders(CHTTPRequest& request, const SSendState& st);
  bool _bWriteRequest(CHTTPRequest& request, std::string& sBytes);
  bool _bExchange(CHTTPRequest& request, const std::string& sBytes, CHTTPAnswer& answer);
  bool _bReceive(CHTTPRequest& request, CHTTPAnswer& answer, std::uint32_t& dwWord);
  bool _bRedirect(CHTTPRequest& request, CHTTPAnswer& answer, SSendState& st);
  bool _bChallenge(CHTTPRequest& request, CHTTPAnswer& answer, SSendState& st);
  bool _bStatusFailure(const CHTTPAnswer& answer);
  bool _bSocketFailure(std::uint32_t nMessage);
  bool Fail(std::uint32_t dwCode, std::string sText);
  NWWW::SAuthSettings AuthSettings() const;
  bool _bApplyTlsMinimum();
  // OAuth (transportoauth.cpp): the token exchanges on side connections,
  // then back to the request's server.
  bool _bApplyOAuth(NWWW::CAuthentification& auth, CHTTPRequest& request, CHTTPAnswer* pAnswer);
  bool _bRunOAuth2(NWWW::CAuthentificationOAuth2& oauth, bool bUseStored);
  bool _bSendSide(CHTTPRequest& request, const CHostVariant& vBody, CHTTPAnswer& answer);
  bool _bConnectTo(const CHTTPRequest& request);
  bool _bAuthFailure(const NWWW::CAuthentification& auth);

  IHostObject* m_pHost;
  std::uint32_t m_nAuthScheme = 0;
  std::string m_sUser;
  std::string m_sPassword;
  std::string m_sToken;
  int m_nOAuthVersion = 0;
  std::map<std::string, std::string> m_mapOAuthOptions;
  SOAuthParameters m_oauthParams;
  bool m_bCallerAuthorization = false;
  bool m_bCookieProbe = false;
  NNetDialogue::CSocketConnect m_socket;
  std::string m_sHost;
  std::uint32_t m_nPort = 0;
  bool m_bTls = false;
  // The last answer said the server closes the connection after it.
  bool m_bPeerCloses = false;
  CHostVariant m_vBody;
  std::vector<SHeaderFormula> m_aFormulas;
  std::string m_sTimestampFormula;
  std::string m_sTlsMin;  // the WEBSERVICE_TLS_MIN text read by Configure
  int m_nMaxRedirects = 20;
  int m_nMaxChallenges = 5;
  STransportError m_error;
};

}  // namespace NHTTP
