/*
 * Carries out a REST exchange by joining the path and sub-path into one request path and letting
 * the method decide whether the parameters go in the query or in a body. The request is then built
 * and sent through the generic client's _bBuildRequest and _bSend. The body and content type text
 * are read through vBody and vContentTypeText, so a body that ParseParameters installs before
 * bExecute is what a POST or PUT sends.
 */
#include "webservice/clientwsrest.h"

#include <string>

#include "http/httptables.h"
#include "webservice/parameters.h"
#include "webservice/restshape.h"
#include "webservice/wserrors.h"

namespace NWebService {
namespace {

// A body counts as set when it has something to send.
bool bBodyGiven(const CHostVariant& v) {
  // A file body counts as given even before it is read; bytes and text count only when non-empty.
  if (v.bIsEmpty()) return false;
  if (v.bIsFile()) return true;
  if (v.bIsBytes()) return !v.abBytes().empty();
  return !v.sText().empty();
}

}  // namespace

CClientWSRest::CClientWSRest(IHostObject* pHost) : CClientWebService(pHost) {}

void CClientWSRest::SetMethod(std::int32_t nMethod) {
  // Not set leaves the previous method in place, GET at first.
  if (nMethod != static_cast<std::int32_t>(NHTTP::kMethodNotSet)) m_nMethod = nMethod;
}

void CClientWSRest::ParseParameters(const char* pszText, TWSParameters* pOut) {
  std::string_view s = pszText ? pszText : "";
  bool bXml = NHTTP::bStartsWithNoCase(s, "<?xml ");
  // Only POST and PUT take an XML text as their body; any other method, or a text without the
  // declaration, gets parsed as parameters.
  if (bXml && (m_nMethod == static_cast<std::int32_t>(NHTTP::kMethodPost) ||
               m_nMethod == static_cast<std::int32_t>(NHTTP::kMethodPut))) {
    if (pOut) pOut->clear();
    // A body the host already set wins and the XML text is dropped; the parameter list stays empty
    // either way.
    if (!bBodyGiven(vBody())) {
      CHostVariant vText(std::string{s});
      CHostVariant vType = vContentTypeText();
      SetBody(&vText, &vType);
    }
    return;
  }
  CClientWebService::ParseParameters(pszText, pOut);
}

bool CClientWSRest::bExecute(const char* pszPath, const char* pszSubPath, const TWSParameters& aParams) {
  // An empty path and sub-path, after slashes are stripped, give no path, so nothing is sent.
  std::string sPath;
  if (!bJoinRestPath(pszPath ? pszPath : "", pszSubPath ? pszSubPath : "", sPath))
    return FailMessage(kMsgNoPath);
  switch (MethodBody(m_nMethod)) {
    case EMethodBody::kNone: {
      NHTTP::CHTTPRequest request;
      if (!_bBuildRequest(static_cast<std::uint32_t>(m_nMethod), NHTTP::kMimeTextPlain, sPath, aParams, {},
                          request))
        return false;
      return _bSend(request, CHostVariant());
    }
    case EMethodBody::kBody:
      return _bSendWithBody(sPath, aParams);
    case EMethodBody::kUnsupported:
      break;
  }
  std::string sMethod = std::to_string(m_nMethod);
  return FailMessage(kMsgUnsupportedMethod, sMethod.c_str());
}

bool CClientWSRest::_bSendWithBody(const std::string& sPath, const TWSParameters& aParams) {
  const std::uint32_t nMethod = static_cast<std::uint32_t>(m_nMethod);
  const std::string sTypeText = vContentTypeText().sText();
  NHTTP::CHTTPRequest request;
  if (bBodyGiven(vBody())) {
    // With no content type text set, the type follows the body, e.g. a text starting with "{" goes
    // as JSON; otherwise 0 is passed and the host's text replaces it after the build.
    int nType = sTypeText.empty() ? nContentTypeOfBody(vBody()) : 0;
    if (!_bBuildRequest(nMethod, nType, sPath, aParams, {}, request)) return false;
    // The host's own text goes out as given, parameters such as charset included.
    if (!sTypeText.empty()) request.SetContentType(std::string_view(sTypeText));
    return _bSend(request, vBody());
  }
  // Without a body, multipart is used only when the host's type names form-data and there are
  // parameters; the parameters then go in the body and not in the query.
  if (!sTypeText.empty() && !aParams.empty() && NHTTP::MimeByType(sTypeText).nId == NHTTP::kMimeFormData) {
    std::string sBoundary = sNewFormDataBoundary();
    std::string sBody;
    NHTTP::SHttpError err;
    if (!bBuildFormData(aParams, sBoundary, sBody, err)) return Fail(err.dwCode, err.sText);
    if (!_bBuildRequest(nMethod, NHTTP::kMimeFormData, sPath, {}, sBoundary, request)) return false;
    CHostVariant vForm;
    vForm.SetBytes(sBody.data(), sBody.size());
    return _bSend(request, vForm);
  }
  // Otherwise the parameters, possibly none, are form-encoded as the body and the query stays
  // empty.
  if (!_bBuildRequest(nMethod, NHTTP::kMimeFormUrlEncoded, sPath, {}, {}, request)) return false;
  CHostVariant vForm;
  vForm.SetText(sFormEncode(aParams));
  return _bSend(request, vForm);
}

}  // namespace NWebService
