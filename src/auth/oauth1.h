// OAuth 1.0a (RFC 5849) with HMAC-SHA1 signatures in an "OAuth"
// Authorization header. The user name is the consumer key, the password the
// consumer secret; the parameter block's authorization endpoint is the
// request-token URL and its token endpoint the access-token URL.
//
// The transport drives each request (transport/transportoauth.cpp):
//   bSignForRequestToken(request)         -> send, answer a
//   bSignForAccessToken(request, a)       -> send, answer b
//   bSignRequest(request, &b)             -> send the real request
// With no request-token URL there is no exchange: bSignRequest(request,
// nullptr) signs with the token and token secret given as the token extra
// parameters "oauth_token" and "oauth_token_secret" (both may be empty).
#pragma once
#include <cstdint>
#include <string>

#include "auth/oauthbase.h"
#include "auth/oauthencode.h"
#include "http/httprequest.h"
#include "webservice/hostvariant.h"

namespace NHTTP {
class CHTTPAnswer;
}

namespace NWWW {

class CAuthentificationOAuth1 : public CAuthentificationOAuth {
 public:
  // request is copied: the real request is restored from that copy after
  // the token exchange. pBody is the body value the transport writes (a
  // form-encoded one is signed too); may be null.
  CAuthentificationOAuth1(IHostServices* pHost, const char* pszConsumerKey, const char* pszConsumerSecret,
                          const NHTTP::CHTTPRequest& request, const CHostVariant* pBody);

  int nGetOAuthVersion() const override { return 1; }

  // True when a request-token URL is set (the two-step exchange runs).
  bool bNeedsTokenExchange() const { return !m_params.sAuthorizationEndpoint.empty(); }
  bool bSignForRequestToken(NHTTP::CHTTPRequest& request);
  bool bSignForAccessToken(NHTTP::CHTTPRequest& request, const NHTTP::CHTTPAnswer& answer);
  // pAnswer null: the token given in the parameter block.
  bool bSignRequest(NHTTP::CHTTPRequest& request, const NHTTP::CHTTPAnswer* pAnswer);
  // Signs with the given token and secret, replacing any Authorization.
  bool bSign(NHTTP::CHTTPRequest& request, const std::string& sToken, const std::string& sTokenSecret);

  // The pieces of a signature, for tests and for bSign.
  std::string sNormalisedUrl(const NHTTP::CHTTPRequest& request) const;
  std::string sBaseString(const NHTTP::CHTTPRequest& request, const std::string& sToken) const;
  static std::string sSignature(const std::string& sBaseString, const std::string& sConsumerSecret,
                                const std::string& sTokenSecret);

  // Test seam: a fixed nonce and timestamp (empty nonce: fresh ones).
  static void SetNonceAndTimestampForTesting(std::string sNonce, std::int64_t nTimestamp);

 private:
  bool _bRetarget(NHTTP::CHTTPRequest& request, const std::string& sUrl);
  bool _bReadToken(const NHTTP::CHTTPAnswer& answer, std::string& sToken, std::string& sSecret);
  void _NewNonceAndTimestamp();

  NHTTP::CHTTPRequest m_request;
  CHostVariant m_vBody;
  std::string m_sNonce;
  std::string m_sTimestamp;
  std::string m_sLastUrl;  // the URL that gave the last answer, for messages
};

}  // namespace NWWW
