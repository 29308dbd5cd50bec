/*
 * Puts Basic and Bearer credentials on outgoing requests and compares a received header with them.
 * Basic sends "Basic " plus the Base64 of user:password. Bearer keeps its token in the base
 * class's password field and sends "Bearer " plus the token. Each add step first refuses a user
 * name or token holding CR, LF or NUL, leaving the error record filled and adding no header.
 */
#include "auth/authentification.h"
#include "foundation/textutil.h"
#include "http/httpheader.h"
#include "http/httprequest.h"

namespace NWWW {

CAuthentificationBasic::CAuthentificationBasic(const char* pszUser, const char* pszPassword)
    : CAuthentification(kAuthBasic, pszUser, pszPassword) {}

// RFC 7617: nothing trimmed or escaped; an empty password keeps its colon.
std::string CAuthentificationBasic::sCredentials() const {
  return "Basic " + NText::Base64Encode(m_sUser + ":" + m_sPassword);
}

bool CAuthentificationBasic::bAddAuthorization(NHTTP::CHTTPRequest& request,
                                               const NHTTP::CHTTPAnswer* /*pAnswer*/) {
  if (!bCheckHeaderText(m_sUser, "utilisateur")) return false;
  request.SetHeader(NHTTP::kHdrAuthorization, sCredentials());
  return true;
}

std::uint32_t CAuthentificationBasic::dwCheckAuthorization(const NHTTP::CHTTPHeader& header) const {
  // Only the header's first value is compared, byte for byte, with what sCredentials builds; e.g.
  // user "alice" with an empty password gives "Basic YWxpY2U6".
  return header.sValueText(0) == sCredentials() ? 0 : kCheckDiffers;
}

CAuthentificationBearer::CAuthentificationBearer(const char* pszToken)
    : CAuthentification(kAuthBearer, "", pszToken) {}

const char* CAuthentificationBearer::pszGetToken() const { return m_sPassword.c_str(); }

bool CAuthentificationBearer::bAddAuthorization(NHTTP::CHTTPRequest& request,
                                                const NHTTP::CHTTPAnswer* /*pAnswer*/) {
  if (!bCheckHeaderText(m_sPassword, "jeton")) return false;
  request.SetHeader(NHTTP::kHdrAuthorization, "Bearer " + m_sPassword);
  return true;
}

std::uint32_t CAuthentificationBearer::dwCheckBearer(const NHTTP::CHTTPHeader& header) const {
  return header.sValueText(0) == "Bearer " + m_sPassword ? 0 : kCheckDiffers;
}

}  // namespace NWWW
