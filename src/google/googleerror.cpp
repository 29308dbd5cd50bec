/*
 * Turns a service's JSON "error" object into one line of text, and sets host error variants for
 * service errors and local failures. sGoogleErrorText joins the message with the code and the
 * members of the first "errors" entry.
 */
#include "google/googleerror.h"

#include "google/googlemessages.h"
#include "hostbridge/hostbridge.h"
#include "webservice/google.h"

namespace NGoogleApi {

std::string sGoogleErrorText(const CJsonRead& root) {
  CJsonRead error = root["error"];
  if (!error.bIsObject()) return {};
  std::string sMessage = error["message"].sText();
  std::string sDetails;
  if (error["code"].bExists()) sDetails = "code " + error["code"].sText();
  CJsonRead first = error["errors"][0u];
  // With message "Bad", code 400 and first entry {"message":"Bad","domain":"global"}, the loop
  // skips the repeated message and the result is "Bad (code 400; domain: global)".
  for (std::uint32_t i = 0; i < first.nCount(); ++i) {
    CJsonRead member = first[i];
    std::string sValue = member.sText();
    // The first entry mostly repeats the message; say it once.
    if (member.svName() == "message" && sValue == sMessage) continue;
    if (!sDetails.empty()) sDetails += "; ";
    sDetails.append(member.svName()).append(": ").append(sValue);
  }
  if (sMessage.empty()) return sDetails;
  return sDetails.empty() ? sMessage : sMessage + " (" + sDetails + ")";
}

void SetServiceError(CHostVariant& v, const std::string& sText) {
  NHostBridge::SetErrorMessage(v, kGoogleErrService, kMsgServiceError, sText.c_str());
}

void SetFailure(CHostVariant& v, std::uint32_t nMessage, const CHostVariant* p1, const CHostVariant* p2) {
  v.SetError(kGoogleErrFailure, NHostBridge::sMessage(nMessage, p1, p2));
}

}  // namespace NGoogleApi
