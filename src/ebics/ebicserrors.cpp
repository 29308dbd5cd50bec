#include "ebics/ebicserrors.h"

#include "foundation/codepage.h"
#include "hostbridge/hostbridge.h"

namespace NEbics {

std::string FormatThreeInserts(std::uint32_t nMessage, const std::string& s1, const std::string& s2,
                               const std::string& s3, const char* pszThirdToken, bool bThirdIsLast) {
  std::string s = NHostBridge::sMessageText(nMessage, s1.c_str(), s2.c_str());
  // The bank's report text may itself hold "%3"; the pattern's own token is the
  // last one when it ends the text, else the first one.
  std::string sToken = pszThirdToken;
  std::size_t i = bThirdIsLast ? s.rfind(sToken) : s.find(sToken);
  if (i != std::string::npos) {
    s.replace(i, sToken.size(), s3);
  } else if (!s.empty() && s[0] == '#') {
    s += " " + s3;  // no host: the bridge writes the bare inserts
  }
  return s;
}

void SetToolkitError(CHostVariant& vResult, std::uint32_t nMessage, const std::string& sToolkitText,
                     const char* pszFunction, int nPosition) {
  // The toolkit speaks UTF-8; messages are in the host's code page, and a
  // text left in UTF-8 would be converted a second time on its way out.
  std::string sText = NText::IsValidUtf8(sToolkitText) ? NText::Utf8ToAnsi(sToolkitText) : sToolkitText;
  vResult.SetError(
      kErrEbics, FormatThreeInserts(nMessage, sText, pszFunction, std::to_string(nPosition), "%3!d!", false));
}

void SetServerCodeError(CHostVariant& vResult, std::uint32_t nMessage, long nCode, const std::string& sReport,
                        const char* pszFunction) {
  std::uint32_t dwCode = nMessage == kMsgNotAllowed ? kErrEbicsNotAllowed : kErrEbics;
  vResult.SetError(dwCode,
                   FormatThreeInserts(nMessage, std::to_string(nCode), sReport, pszFunction, "%3", true));
}

void SetFormatError(CHostVariant& vResult, const char* pszFunction) {
  vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBadResponse, pszFunction));
}

void SetMessageError(CHostVariant& vResult, std::uint32_t nMessage, const std::string& s1,
                     const std::string& s2) {
  vResult.SetError(kErrEbics, NHostBridge::sMessageText(nMessage, s1.c_str(), s2.c_str()));
}

}  // namespace NEbics
