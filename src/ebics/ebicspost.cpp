// One HTTP POST of an EBICS document to the bank, through the shared HTTP
// client (server certificates are checked; an extra CA file may be set).
// EBICS_TIMEOUT bounds the whole exchange, and the answer may not be larger
// than the order data limit allows, so a bank that never stops sending can
// neither hold the order nor fill the memory. A failed post is never
// repeated: the bank could otherwise see the same signed request twice.
#include <algorithm>
#include <cstdlib>
#include <utility>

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
// Room around the order data in one answer: the XML envelope, and the
// base64 text of data that did not compress.
constexpr std::uint64_t kAnswerOverheadBytes = 1 << 20;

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
  const std::uint64_t nMaxData = nMaxOrderData();
  options.nMaxBodyBytes = static_cast<std::size_t>(
      std::min<std::uint64_t>(nMaxData + nMaxData / 3 + kAnswerOverheadBytes, std::uint64_t(4) << 30));
  if (m_pHost) m_pHost->vGetSettingText(&options.sExtraCaFile, kSettingCaFile);
  if (options.sExtraCaFile.empty()) {
    if (const char* psz = std::getenv(NSettings::kWebServiceCaFile)) options.sExtraCaFile = psz;
  }
  NRest::SRestResponse response;
  if (!NRest::bSend("POST", NText::WideToUtf8(m_wsUrl), sBodyUtf8, "text/xml; charset=utf-8", options,
                    response)) {
    // The client's reasons are UTF-8; the host reads its own code page.
    vResult.SetError(kErrGeneral, pszStageText(response.eFailedStage) + NText::Utf8ToAnsi(response.sError));
    return "";
  }
  if (response.nStatus != 200) {
    vResult.SetError(kErrGeneral, "CEBICS::__sPost (1)\r\n" + response.sReason + "\r\n" + response.sHead +
                                      "\r\n" + response.sBody);
    return "";
  }
  if (response.sBody.empty()) vResult.SetError(kErrGeneral, "CEBICS::__sPost\r\nempty response");
  return std::move(response.sBody);
}

}  // namespace NEbics
