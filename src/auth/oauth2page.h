// The page the browser shows after the OAuth 2 redirect: the module's
// template (resource "OAUTHHTML") with its logo (resource "OAUTHPNG"),
// self-contained (no third-party stylesheet or script).
#pragma once
#include <string>

namespace NWWW {

// sDetailUtf8 is escaped for HTML. On success the page closes itself.
std::string sResultPage(bool bSuccess, const std::string& sDetailUtf8);
// The failure page with sDetailUtf8 as its text.
inline std::string sFailurePage(const std::string& sDetailUtf8) { return sResultPage(false, sDetailUtf8); }

}  // namespace NWWW
