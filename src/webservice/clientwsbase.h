// The state and the operations common to the generic web service clients:
// server, credentials, header formulas and text, body, the embedded HTTP
// transport and the last answer. The exchange itself (slot 38) belongs to
// each protocol's class: CClientWSRest here, a SOAP class beside it.
//
// One thread at a time; the reference count is a plain counter.
#pragma once
#include <cstdint>
#include <string>

#include "crypto/certificate.h"
#include "http/httpanswer.h"
#include "http/httprequest.h"
#include "transport/httptransport.h"
#include "webservice/clientwebservice.h"
#include "webservice/hostinterfaces.h"

namespace NWebService {

class CClientWebService : public IClientWebService {
 public:
  // Takes a reference on pHost (may be null: no settings are read then).
  // The count starts at 0: the factory adds the caller's reference.
  explicit CClientWebService(IHostObject* pHost);
  ~CClientWebService() override;
  CClientWebService(const CClientWebService&) = delete;
  CClientWebService& operator=(const CClientWebService&) = delete;

  std::uint32_t nAddRef() override;
  std::uint32_t nRelease() override;
  void SetContentType(const CHostVariant* pContentType) override;
  void InitParam(const char* pszTimeoutKey, const char* pszLogKey, const char* pszLogName,
                 const char* pszLogExtension) override;
  std::uint32_t nGetVersion() override { return 3; }
  const char* pszGetLastError() override { return m_sLastError.c_str(); }
  std::uint32_t dwGetLastError() override { return m_dwLastError; }
  const char* pszGetHost() override { return m_sHost.c_str(); }
  const char* pszGetUser() override { return m_sUser.c_str(); }
  const char* pszGetPassword() override { return m_sPassword.c_str(); }
  const char* pszGetToken() override { return m_sToken.c_str(); }
  const char* pszGetNamespace() override { return nullptr; }
  void SetNamespace(const char*) override {}
  void SetToken(const char* psz) override;
  bool bHasToken() override { return !m_sToken.empty(); }
  void AddHeaderFormulas(const std::vector<std::string>& aNames,
                         const std::vector<std::string>& aFormulas) override;
  void SetHeaderFormulas(const TWSHeaderFormulas& aFormulas) override;
  void SetTimestampFormula(const char* psz) override;
  void SetBody(const CHostVariant* pBody, const CHostVariant* pContentType) override;
  void SetHeaderText(const CHostVariant* pText) override;
  const CHostVariant* pGetAnswerContent() override;
  CHostVariant* GetAnswerContent(CHostVariant* pOut) override;
  bool bGetAnswerContentType(int* pnContentType) override;
  bool bGetAnswerHeaderParameter(int nHeaderId, const char* pszName, CHostVariant* pOut) override;
  CHostVariant GetAnswerHeaderValue(int nHeaderId, int nIndex) override;
  CHostVariant GetAnswerHeaderParameterValue(int nHeaderId, const char* pszName) override;
  CHostVariant GetAnswerCookies() override;
  void EnablePreliminaryRequest() override;
  bool bSetServer(const char* pszAddress, std::uint32_t nDefaultPort, bool bSecure) override;
  void SetAuthentication(const char* pszUser, const char* pszPassword, std::uint32_t nScheme) override;
  void SetOAuth1Keys(const char* pszConsumerKey, const char* pszConsumerSecret) override;
  void SetOAuthParameters(const SOAuthParameters& params, TOAuthOptions* pOptions) override;
  void SetOAuthParameters(const SOAuthParameters& params, const TOAuthOptions& options) override;
  int nGetHttpStatus() override { return m_answer.nStatusCode(); }
  CHostVariant GetAnswerText(bool bAsLines) override;
  int nGetStatusId() override { return m_answer.nStatusId(); }
  void ResetAnswer() override;
  bool bExecute(const char* pszPath, const char* pszSubPath, const TWSParameters& aParams) override = 0;
  bool bExecute(const char* pszPath, const char* pszSubPath, const TWSParamMap& mParams) override;
  bool bExecute(const char* pszPath, const char* pszSubPath, const TWSValueMap& mParams) override;
  bool bExecute(const char* pszPath, const char* pszSubPath, const char* pszParams) override;
  bool bExecute(const char* pszPath, const char* pszSubPath, const std::vector<std::string>& aNames,
                const std::vector<CHostVariant>& aValues) override;
  bool bExecute(const char* pszPath, const char* pszSubPath, const std::vector<std::string>& aLines) override;
  TWSValueMap GetAnswerAttachments() override;
  const CHostVariant* pGetAnswerBody() override;
  CHostVariant* GetAnswerBody(CHostVariant* pOut) override;
  bool bAuthorizeServer(const char* pszServer) override;
  void vSlot49() override {}
  void ParseParameters(const char* pszText, TWSParameters* pOut) override;
  void vSlot51() override {}

  // For tests and the protocol classes.
  std::uint32_t nAuthScheme() const { return m_nScheme; }
  std::uint32_t nPort() const { return m_nPort; }
  bool bSecure() const { return m_bSecure; }
  void SetSecure(bool b) { m_bSecure = b; }
  NHTTP::CHTTPTransport& Transport() { return m_transport; }
  const NHTTP::CHTTPAnswer& Answer() const { return m_answer; }
  const SOAuthParameters& OAuthParameters() const { return m_oauth; }
  const TOAuthOptions& OAuthOptions() const { return m_oauthOptions; }

 protected:
  // Builds the request of one exchange (path, query parameters, boundary,
  // keep-alive, user agent, server, header text). False with the last error
  // set when the caller's texts cannot make a request.
  bool _bBuildRequest(std::uint32_t nMethod, int nContentTypeId, const std::string& sPath,
                      const TWSParameters& aQuery, const std::string& sBoundary,
                      NHTTP::CHTTPRequest& request);
  // Sends the request with vBody through the transport into the answer.
  bool _bSend(NHTTP::CHTTPRequest& request, const CHostVariant& vBody);
  bool Fail(std::uint32_t dwCode, std::string sText);
  bool FailMessage(std::uint32_t nMessage, const char* psz1 = nullptr, const char* psz2 = nullptr);
  std::string sUserAgent() const;
  // Attaches a TLS channel that offers the configured client certificate.
  bool _bPrepareClientCertificate(const NHTTP::CHTTPRequest& request);

  const CHostVariant& vBody() const { return m_vBody; }
  const CHostVariant& vContentTypeText() const { return m_vContentType; }

 private:
  IHostObject* m_pHost;
  std::uint32_t m_nRefCount = 0;
  CHostVariant m_vHeaderText;
  NHTTP::CHTTPAnswer m_answer;
  std::string m_sHost;
  std::uint32_t m_nPort = 0;
  bool m_bSecure = false;
  NHTTP::CHTTPTransport m_transport;
  CHostVariant m_vBody;
  CHostVariant m_vContentType;
  std::uint32_t m_dwLastError = 0;
  std::string m_sLastError;
  // Credentials as the host set them; handed to the transport per send.
  std::uint32_t m_nScheme = 0;
  std::string m_sUser;
  std::string m_sPassword;
  std::string m_sToken;
  SOAuthParameters m_oauth;
  TOAuthOptions m_oauthOptions;
  // A client certificate file named by the settings, offered when a server asks.
  std::string m_sClientCertFile;
  std::string m_sClientCertPassword;
  // The raw body of the answer as a buffer, made when first asked for.
  CHostVariant m_vRawBody;
  bool m_bRawBodyReady = false;
};

}  // namespace NWebService
