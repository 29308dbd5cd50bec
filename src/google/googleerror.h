// Google's error answers, as the Translation service (and most Google APIs)
// send them:
//   {"error": {"code": 400, "message": "API key not valid. ...",
//              "errors": [{"message": "...", "domain": "global", "reason": "badRequest"}],
//              "status": "INVALID_ARGUMENT"}}
#pragma once
#include <string>

#include "google/jsonread.h"
#include "webservice/hostvariant.h"

namespace NGoogleApi {

// "message (code 400; domain: global, reason: badRequest)"; empty when the
// answer holds no "error" object.
std::string sGoogleErrorText(const CJsonRead& root);
// kGoogleErrService with message 7486 and the text.
void SetServiceError(CHostVariant& v, const std::string& sText);
// kGoogleErrFailure with message nMessage and its inserts.
void SetFailure(CHostVariant& v, std::uint32_t nMessage, const CHostVariant* p1 = nullptr,
                const CHostVariant* p2 = nullptr);

}  // namespace NGoogleApi
