// Credentials of one request: the base class and the header-only schemes
// (Basic, Bearer, Digest). The transport creates one object per send with
// CreateAuthentification (authfactory.h), asks it to put its credentials
// header on each outgoing request and replaces it when a 401 asks for
// another scheme. OAuth 1.0a and OAuth 2 derive from the same base.
//
// One thread at a time; an object lives for one send.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "auth/autherrors.h"

namespace NHTTP {
class CHTTPRequest;
class CHTTPAnswer;
class CHTTPHeader;
}  // namespace NHTTP

namespace NWWW {

// Scheme identifiers; 0 is no authentication, 3 is not used.
inline constexpr std::uint32_t kAuthNone = 0;
inline constexpr std::uint32_t kAuthBasic = 1;
inline constexpr std::uint32_t kAuthDigest = 2;
inline constexpr std::uint32_t kAuthBearer = 4;
inline constexpr std::uint32_t kAuthOAuth = 5;

// The identifier of a scheme name (any case); 0 when not in the table.
std::uint32_t nAuthSchemeId(std::string_view sName);
// The name of an identifier ("Basic"...); empty when unknown.
std::string_view sAuthSchemeName(std::uint32_t nScheme);

// The result of dwCheckAuthorization / dwCheckBearer when they differ.
inline constexpr std::uint32_t kCheckDiffers = 0xFFFFFFFF;

class CAuthentification {
 public:
  // Null pointers stand for empty texts.
  CAuthentification(std::uint32_t nScheme, const char* pszUser, const char* pszPassword);
  virtual ~CAuthentification();             // slot 0
  virtual const char* pszGetToken() const;  // slot 1: null here
  virtual int nGetOAuthVersion() const;     // slot 2: 0 here
  // Slot 3: puts this scheme's credentials header on the request; pAnswer is
  // the last answer received (null before the first send). False with the
  // error record filled when the header cannot be built.
  virtual bool bAddAuthorization(NHTTP::CHTTPRequest& request, const NHTTP::CHTTPAnswer* pAnswer);
  // Slot 4: 0 when the header's credentials are this object's, else
  // kCheckDiffers.
  virtual std::uint32_t dwCheckAuthorization(const NHTTP::CHTTPHeader& header) const;

  std::uint32_t nScheme() const { return m_nScheme; }
  const std::string& sUser() const { return m_sUser; }
  const std::string& sPassword() const { return m_sPassword; }
  const SAuthError& Error() const { return m_error; }

 protected:
  bool Fail(std::uint32_t dwCode, std::string sText);
  // False (error record filled) when a text that goes into a header holds
  // CR, LF or NUL.
  bool bCheckHeaderText(std::string_view sText, const char* pszWhat);

  std::uint32_t m_nScheme;
  std::string m_sUser;
  std::string m_sPassword;  // the bearer token for Bearer
  SAuthError m_error;
};

class CAuthentificationBasic : public CAuthentification {
 public:
  CAuthentificationBasic(const char* pszUser, const char* pszPassword);
  bool bAddAuthorization(NHTTP::CHTTPRequest& request, const NHTTP::CHTTPAnswer* pAnswer) override;
  std::uint32_t dwCheckAuthorization(const NHTTP::CHTTPHeader& header) const override;
  // "Basic " and the Base64 of user ":" password.
  std::string sCredentials() const;
};

class CAuthentificationBearer : public CAuthentification {
 public:
  explicit CAuthentificationBearer(const char* pszToken);
  const char* pszGetToken() const override;
  bool bAddAuthorization(NHTTP::CHTTPRequest& request, const NHTTP::CHTTPAnswer* pAnswer) override;
  // Slot 5: the same contract as slot 4, for the "Bearer" value.
  virtual std::uint32_t dwCheckBearer(const NHTTP::CHTTPHeader& header) const;
};

// Digest (RFC 7616 with MD5 and MD5-sess, qop "auth" or none). The header is
// built fresh for each request from the 401 answer's challenge.
class CAuthentificationDigest : public CAuthentification {
 public:
  CAuthentificationDigest(const char* pszUser, const char* pszPassword);
  bool bAddAuthorization(NHTTP::CHTTPRequest& request, const NHTTP::CHTTPAnswer* pAnswer) override;

  const std::string& sMethod() const { return m_sMethod; }
  // The request-target of the last request (path and query).
  const std::string& sUri() const { return m_sUri; }

  // Test seam: a fixed client nonce (empty: a fresh random one per header).
  static void SetClientNonceForTesting(std::string sCnonce);

 private:
  std::string m_sMethod;
  std::string m_sUri;
};

}  // namespace NWWW
