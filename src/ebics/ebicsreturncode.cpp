// EBICS return codes: the technical code in header/mutable, the business code
// in body. Codes below 40000 are success or a warning; a warning ends the
// check without looking at the body.
#include <array>
#include <string_view>

#include "ebics/ebicsclient.h"
#include "ebics/ebicserrors.h"
#include "ebics/ebicsresponse.h"

namespace NEbics {
namespace {

constexpr const char* kFnReturnCodeOk = "CEBICS::_bReturnCodeOk";
constexpr const char* kFnReturnCodeOkStep = "CEBICS::__bReturnCodeOk";
constexpr long kFirstErrorCode = 40000;
constexpr long kCodeNotAllowed = 90003;

struct SCodeName {
  long nCode;
  const char* pszName;
};
// Names shown when the bank gives no ReportText.
constexpr std::array<SCodeName, 11> kCodeNames = {{
    {61001, "EBICS_AUTHENTICATION_FAILED"},
    {61101, "EBICS_TX_RECOVERY_SYNC"},
    {90003, "EBICS_AUTHORISATION_ORDER_TYPE_FAILED"},
    {90004, "EBICS_INVALID_ORDER_DATA_FORMAT"},
    {90005, "EBICS_NO_DOWNLOAD_DATA_AVAILABLE"},
    {91111, "EBICS_INVALID_SIGNATURE_FILE_FORMAT"},
    {91116, "EBICS_PROCESSING_ERROR"},
    {91210, "EBICS_X509_WRONG_KEY_USAGE"},
    {91216, "EBICS_X509_INVALID_BASIC_CONSTRAINTS"},
    {91218, "EBICS_KEYMGMT_DUPLICATE_KEY"},
    {91301, "EBICS_SIGNATURE_VERIFICATION_FAILED"},
}};

// Accepts 1 to 9 decimal digits, and leading zeros do no harm: "090005" gives 90005. Nine digits
// at most keep the result under 1,000,000,000, which fits in a long. Signs, spaces and empty text
// fail.
bool bParseCode(std::string_view s, long& n) {
  if (s.empty() || s.size() > 9) return false;
  n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return true;
}

// Where a named element's ReturnCode is read: header/mutable, body, or a
// direct child of the root (HEV's SystemReturnCode).
std::uint32_t nCodeHolder(NXml::CXmlDocument& doc, std::string_view svName, bool& bDuplicate) {
  std::uint32_t iRoot = nRootElement(doc);
  if (!iRoot) return 0;
  // Any name but "mutable" is looked up as a direct child of the root, which covers "body" and
  // "SystemReturnCode" alike.
  if (svName != "mutable") return nUniqueChild(doc, iRoot, svName, bDuplicate);
  std::uint32_t iHeader = nUniqueChild(doc, iRoot, "header", bDuplicate);
  return iHeader ? nUniqueChild(doc, iHeader, "mutable", bDuplicate) : 0;
}

}  // namespace

// A linear search of the table; nullptr for codes it does not list.
const char* pszReturnCodeName(long nCode) {
  for (const SCodeName& e : kCodeNames)
    if (e.nCode == nCode) return e.pszName;
  return nullptr;
}

// Reads one ReturnCode and classifies it. Zero returns true and leaves bDone alone, so the caller
// goes on to the next place. A nonzero code below 40000 sets bDone and returns true. From 40000
// up, bDone is set and vResult gets an error. A missing holder, a missing or repeated ReturnCode,
// or non-numeric text is a format error.
bool CEBICS::__bReturnCodeOk(NXml::CXmlDocument& doc, const char* pszElement, long& nCode, bool& bDone,
                             CHostVariant& vResult) {
  bool bDuplicate = false;
  std::uint32_t iHolder = nCodeHolder(doc, pszElement, bDuplicate);
  std::string sCode = sUniqueChildText(doc, iHolder, "ReturnCode", bDuplicate);
  long n = 0;
  if (bDuplicate || !bParseCode(sCode, n)) {
    SetFormatError(vResult, kFnReturnCodeOkStep);
    return false;
  }
  nCode = n;
  if (n == 0) return true;
  bDone = true;
  if (n < kFirstErrorCode) return true;
  bool bHasReport = false;
  // A repeated ReportText yields 0 here, so the table name or "?" is shown instead. For example,
  // 090005 without ReportText reports EBICS_NO_DOWNLOAD_DATA_AVAILABLE.
  std::uint32_t iReport = nUniqueChild(doc, iHolder, "ReportText", bHasReport);
  std::string sReport;
  if (iReport)
    sReport = doc.GetData(iReport);
  else if (const char* pszName = pszReturnCodeName(n))
    sReport = pszName;
  else
    sReport = "?";
  // 090003 gets its own message; every other error code shares the generic server-code message.
  SetServerCodeError(vResult, n == kCodeNotAllowed ? kMsgNotAllowed : kMsgServerCode, n, sReport,
                     kFnReturnCodeOkStep);
  return false;
}

bool CEBICS::_bParseResponse(const std::string& sResponse, NXml::CXmlDocument& doc, CHostVariant& vResult) {
  // Starts from an empty document, so nothing from an earlier response survives a failed parse.
  doc = NXml::CXmlDocument();
  doc.SetDocFlags(NXml::kDocIgnorePrefix);
  if (doc.SetDocument(std::string_view(sResponse), NXml::kCodePageUtf8)) return true;
  SetFormatError(vResult, kFnReturnCodeOk);
  return false;
}

bool CEBICS::_bCheckReturnCodes(NXml::CXmlDocument& doc, const char* pszElement, long& nCode,
                                CHostVariant& vResult) {
  nCode = 0;
  bool bDone = false;
  // A named element is checked alone, with no fall-through to the body.
  if (pszElement) return __bReturnCodeOk(doc, pszElement, nCode, bDone, vResult);
  // Mutable comes first, then body. Mutable 000000 with body 090005 fails on the body, while a
  // nonzero mutable code below 40000 ends the check with the body unread.
  for (const char* pszName : {"mutable", "body"}) {
    if (!__bReturnCodeOk(doc, pszName, nCode, bDone, vResult)) return false;
    if (bDone) return true;
  }
  return true;
}

bool CEBICS::_bReturnCodeOk(const std::string& sResponse, const char* pszElement, NXml::CXmlDocument& doc,
                            long& nCode, CHostVariant& vResult) {
  nCode = 0;
  // nCode is reset first, so a parse failure reports 0.
  return _bParseResponse(sResponse, doc, vResult) && _bCheckReturnCodes(doc, pszElement, nCode, vResult);
}

}  // namespace NEbics
