// Following 301 and 302: the Location is checked (same as the previous one,
// too many, a scheme other than http and https), resolved against the
// current URL, and the request is moved there. Credentials and cookies stay
// with the origin that was given them, unless the Location names its own.
#include "hostbridge/hostbridge.h"
#include "transport/transportsend.h"

namespace NHTTP {

namespace {

// The scheme of a URL reference ("ftp" for "ftp://x"); empty for a
// relative reference.
std::string_view SchemeOf(std::string_view s) {
  std::size_t nColon = s.find(':');
  if (nColon == 0 || nColon == std::string_view::npos) return {};
  std::string_view sScheme = s.substr(0, nColon);
  if (!((sScheme[0] >= 'a' && sScheme[0] <= 'z') || (sScheme[0] >= 'A' && sScheme[0] <= 'Z'))) return {};
  for (char c : sScheme) {
    bool bOk = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '-' || c == '.';
    if (!bOk) return {};
  }
  return sScheme;
}

// An absolute URL for a Location relative to the request's current URL.
std::string Absolute(std::string_view sLocation, const CHTTPRequest& request) {
  if (!SchemeOf(sLocation).empty()) return std::string(sLocation);
  const std::string sScheme = request.bTls() ? "https:" : "http:";
  if (sLocation.substr(0, 2) == "//") return sScheme + std::string(sLocation);
  std::string sOrigin = request.sUrl();
  sOrigin.resize(sOrigin.size() - request.sTarget().size());
  if (!sLocation.empty() && sLocation[0] == '/') return sOrigin + std::string(sLocation);
  std::string sBase = request.sPath().empty() ? "/" : request.sPath();
  if (sLocation.empty() || sLocation[0] == '?') return sOrigin + sBase + std::string(sLocation);
  return sOrigin + sBase.substr(0, sBase.rfind('/') + 1) + std::string(sLocation);
}

}  // namespace

bool CHTTPTransport::_bRedirect(CHTTPRequest& request, CHTTPAnswer& answer, SSendState& st) {
  // Cookies set with the redirect stay with the host that set them (and are
  // dropped below when the Location leaves the origin).
  request.CopyCookiesFrom(answer.Cookies());
  const CHTTPHeader* pLocation = answer.pGetHeader(kHdrLocation);
  const std::string sLocation = pLocation ? pLocation->sValueText() : std::string();
  if (sLocation.empty())
    return Fail(kErrHttpStatus, NHostBridge::sMessageText(kMsgNoLocation, answer.sStatusLine().c_str()));
  if (sLocation == st.sPreviousLocation)
    return Fail(kErrRedirectLoop, NHostBridge::sMessageText(kMsgRedirectLoop, sLocation.c_str()));
  if (++st.nRedirects > m_nMaxRedirects) {
    std::string sLimit = std::to_string(m_nMaxRedirects);
    return Fail(kErrRedirectLoop,
                NHostBridge::sMessageText(kMsgTooManyRedirects, sLimit.c_str(), sLocation.c_str()));
  }
  st.sPreviousLocation = sLocation;
  std::string_view sScheme = SchemeOf(sLocation);
  if (!sScheme.empty() && !bEqualsNoCase(sScheme, "http") && !bEqualsNoCase(sScheme, "https"))
    return Fail(kErrRedirectScheme, NHostBridge::sMessageText(kMsgRedirectScheme, sLocation.c_str()));

  const std::string sOldHost = request.sHost();
  const std::uint32_t nOldPort = request.nPort();
  const bool bOldTls = request.bTls();
  std::string sUser, sPassword;
  if (!request.bSetTarget(Absolute(sLocation, request), &sUser, &sPassword))
    return Fail(request.dwError(), request.sError());
  const bool bNewOrigin =
      !bEqualsNoCase(request.sHost(), sOldHost) || request.nPort() != nOldPort || request.bTls() != bOldTls;
  if (bNewOrigin) {
    // Another origin gets none of the credentials given for this one.
    request.RemoveHeader(kHdrAuthorization);
    request.RemoveHeader(kHdrProxyAuthorization);
    request.RemoveHeader(kHdrCookie);
    request.Cookies().Clear();
    st.pAuth.reset();
    st.bCallerAuthorization = false;
    st.bLeftOrigin = true;
  } else if (st.pAuth && st.pAuth->nScheme() == NWWW::kAuthDigest && !st.bCallerAuthorization) {
    // A Digest header answers for one request-target: the server challenges
    // again for the new one.
    request.RemoveHeader(kHdrAuthorization);
    request.RemoveHeader(kHdrProxyAuthorization);
  }
  if (bNewOrigin && !bConnect(request.sHost(), request.nPort(), request.bTls())) return false;
  if (!sUser.empty()) {
    // The Location's own user information authenticates there, with Basic.
    st.pAuth = std::make_unique<NWWW::CAuthentificationBasic>(sUser.c_str(), sPassword.c_str());
    st.bCallerAuthorization = false;
    if (!_bApplyAuthentication(request, nullptr, st)) return false;
  }
  return true;
}

}  // namespace NHTTP
