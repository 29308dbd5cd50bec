/*
 * Builds the post-redirect page by filling the template's placeholders: the self-closing onload on
 * success, a success or danger state, the Base64 logo, the escaped title and detail, and the
 * current UTC year.
 */
#include "auth/oauth2page.h"

#include <ctime>

#include "auth/oautherrors.h"
#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "resources/blobtable.h"

namespace NWWW {

namespace {

void Replace(std::string& s, std::string_view sFrom, const std::string& sTo) {
  NText::ReplaceAll(s, sFrom, sTo);
}

}  // namespace

std::string sResultPage(bool bSuccess, const std::string& sDetailUtf8) {
  std::string sPage(NResources::svBlob("OAUTHHTML"));
  const std::string sLogo = NText::Base64Encode(NResources::svBlob("OAUTHPNG"));
  const std::string sTitle =
      NText::AnsiToUtf8(NHostBridge::sMessageText(bSuccess ? kMsgOAuthThanks : kMsgOAuthErrorTitle));
  std::time_t t = std::time(nullptr);
  std::tm tmUtc{};
  // gmtime_r is the reentrant POSIX form, and the year placed in the page comes from UTC.
  gmtime_r(&t, &tmUtc);
  Replace(sPage, "{{ ONLOAD }}", bSuccess ? "onload=\"self.close()\"" : "");
  Replace(sPage, "{{ STATE }}", bSuccess ? "success" : "danger");
  Replace(sPage, "{{ LOGOBASE64 }}", sLogo);
  Replace(sPage, "{{ TITRE }}", NText::HtmlEscape(sTitle));
  Replace(sPage, "{{ ANNEE }}", std::to_string(tmUtc.tm_year + 1900));
  // Last: a placeholder inside the provider's text stays text.
  Replace(sPage, "{{ MESSAGE }}", NText::HtmlEscape(sDetailUtf8));
  return sPage;
}

}  // namespace NWWW
