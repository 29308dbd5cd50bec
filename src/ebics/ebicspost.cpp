// One HTTP POST of an EBICS document to the bank, through the shared REST
// adapter (server certificates are checked; an extra CA file may be set).
#include <cstdlib>

#include "ebics/ebicsclient.h"
#include "ebics/ebicserrors.h"
#include "foundation/codepage.h"
#include "hostbridge/settingnames.h"
#include "rest/restclient.h"

namespace NEbics {
namespace {

constexpr const char* kSettingCaFile = NSettings::kEbicsCaFile;
constexpr const char* kSettingTimeout = NSettings::kEbicsTimeout;  // seconds
constexpr std::uint32_t kDefaultTimeoutSeconds = 30;

const char* pszStageText(NRest::ERestStage eStage) {
  switch (eStage) {
    case NRest::ERestStage::kSend:
      return "CEBICS::__sPost (2)\r\n";
    case NRest::ERestStage::kResponse:
      return "CEBICS::__sPost (3)\r\n";
    default:
      return "CEBICS::__sPost (4) / content-type\r\n";
  }
}

}  // namespace

std::string CEBICS::__sPost(const std::string& sBodyUtf8, CHostVariant& vResult) {
  vResult.Clear();
  if (m_fnPostObserver) m_fnPostObserver(sBodyUtf8);
  NRest::SRestOptions options;
  std::uint32_t nSeconds = m_pHost ? m_pHost->dwGetSetting(kSettingTimeout) : 0;
  options.timeout = std::chrono::seconds(nSeconds ? nSeconds : kDefaultTimeoutSeconds);
  if (m_pHost) m_pHost->vGetSettingText(&options.sExtraCaFile, kSettingCaFile);
  if (options.sExtraCaFile.empty()) {
    if (const char* psz = std::getenv(NSettings::kWebServiceCaFile)) options.sExtraCaFile = psz;
  }
  NRest::SRestResponse response;
  if (!NRest::bSend("POST", NText::WideToUtf8(m_wsUrl), sBodyUtf8, "text/xml; charset=utf-8", options,
                    response)) {
    vResult.SetError(kErrGeneral, pszStageText(response.eFailedStage) + response.sError);
    return "";
  }
  if (response.nStatus != 200) {
    vResult.SetError(kErrGeneral, "CEBICS::__sPost (1)\r\n" + response.sReason + "\r\n" + response.sHead +
                                      "\r\n" + response.sBody);
    return "";
  }
  if (response.sBody.empty()) vResult.SetError(kErrGeneral, "CEBICS::__sPost\r\nempty response");
  return response.sBody;
}

}  // namespace NEbics
