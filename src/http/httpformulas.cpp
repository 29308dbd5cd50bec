/*
 * Builds the named-value list that formulas read, runs formulas through the host's formula engine,
 * and sets computed headers on a request. bComputeHeaders does nothing unless some formula has a
 * name. Otherwise it first gets the timestamp, either from the clock or from the timestamp formula
 * evaluated over the named values with an empty timestamp. It then builds the named list once with
 * that timestamp and evaluates each named formula over it. The clock can be replaced through a
 * file-level function pointer set by the test seam.
 */
#include "http/httpformulas.h"

#include <memory>

#include "hostbridge/hostbridge.h"
#include "http/httprequest.h"
#include "webservice/hostinterfaces.h"

namespace NHTTP {

namespace {

// Null means the default timestamp reads std::time.
std::time_t (*g_pfnNow)() = nullptr;

void AddNamed(std::string& s, const char* pszFrench, const char* pszEnglish, const std::string& sValue) {
  // The view ends at the first NUL of the value, so each entry stays one NUL-terminated item.
  std::string_view sCut(sValue.c_str());  // the list format cannot carry a NUL inside a value
  for (const char* psz : {pszFrench, pszEnglish}) {
    s += psz;
    s += '=';
    s += sCut;
    s += '\0';
    // When both names are the same text, the entry is written once. For example, SCHEME gives one
    // "SCHEME=https" entry, while HOTE/HOST gives two entries with the same value.
    if (pszFrench == pszEnglish || std::string_view(pszFrench) == pszEnglish) break;
  }
}

std::string BodyText(const CHostVariant* pBody) {
  if (!pBody) return {};
  // A bytes or file body is taken byte for byte. Any other body is taken as its text.
  if (pBody->bIsBytes() || pBody->bIsFile())
    return std::string(pBody->abBytes().begin(), pBody->abBytes().end());
  return pBody->sText();
}

// Deleter for unique_ptr, so the compiled formula is given back through Release rather than delete
// on every return path.
struct SFormulaRelease {
  void operator()(IFormula* p) const {
    if (p) p->Release();
  }
};

}  // namespace

void SetTimestampClockForTesting(std::time_t (*pfnNow)()) { g_pfnNow = pfnNow; }

std::string sNamedValues(const CHTTPRequest& request, const SFormulaInputs& inputs,
                         const std::string& sTimestamp) {
  std::string s;
  AddNamed(s, "PROTOCOLE", "PROTOCOL", request.bTls() ? "https://" : "http://");
  AddNamed(s, "SCHEME", "SCHEME", request.bTls() ? "https" : "http");
  AddNamed(s, "HOTE", "HOST", request.sHost());
  AddNamed(s, "PORT", "PORT", std::to_string(request.nPort()));
  AddNamed(s, "UTILISATEUR", "USER", inputs.sUser);
  AddNamed(s, "MOTDEPASSE", "PASSWORD", inputs.sPassword);
  AddNamed(s, "CHEMIN", "PATH", request.sPath());
  AddNamed(s, "REQUETE", "QUERY", request.sQueryText());
  AddNamed(s, "CORPS", "BODY", BodyText(inputs.pBody));
  AddNamed(s, "HORODATAGE", "TIMESTAMP", sTimestamp);
  AddNamed(s, "METHODE", "METHOD", request.sMethod());
  AddNamed(s, "URL", "URI", request.sUrl());
  s += '\0';  // the empty name that ends the list
  return s;
}

bool bEvaluateFormula(IHostServices* pHost, const std::string& sFormula, const std::string& sNamedValues,
                      std::string& sValue, bool& bCompiledToNothing, SHttpError& err) {
  sValue.clear();
  // An empty formula needs no host: it succeeds at once with an empty value.
  bCompiledToNothing = sFormula.empty();
  if (bCompiledToNothing) return true;
  if (!pHost) return err.Fail(kErrGeneral, NHostBridge::sMessageText(kMsgNoFormulaEngine));
  CHostVariant vError;
  std::unique_ptr<IFormula, SFormulaRelease> pFormula(pHost->pCompileFormula(sFormula.c_str(), &vError));
  if (!pFormula) {
    // A null formula with no error in vError counts as compiling to nothing: success with an empty
    // value.
    if (vError.bIsError()) return err.Fail(vError.dwErrorCode(), vError.sErrorMessage());
    bCompiledToNothing = true;
    return true;
  }
  CHostVariant vResult;
  if (!pFormula->bEvaluate(sNamedValues.c_str(), &vResult) || vResult.bIsError()) {
    std::uint32_t dwCode = vResult.bIsError() ? vResult.dwErrorCode() : kErrGeneral;
    // A zero code is replaced by kErrGeneral. Otherwise Fail would store kErrNone and the record
    // would not read as failed.
    return err.Fail(dwCode ? dwCode : kErrGeneral, vResult.sErrorMessage());
  }
  sValue = vResult.sText();
  return true;
}

namespace {

bool Timestamp(IHostServices* pHost, const CHTTPRequest& request, const SFormulaInputs& inputs,
               std::string& s, SHttpError& err) {
  if (inputs.sTimestampFormula.empty()) {
    // Seconds since 1970 in UTC, written as a decimal number.
    std::time_t t = g_pfnNow ? g_pfnNow() : std::time(nullptr);  // time() counts seconds since 1970 in UTC
    s = std::to_string(static_cast<long long>(t));
    return true;
  }
  SHttpError formulaError;
  bool bNothing = false;
  // The timestamp formula sees the named values with an empty TIMESTAMP, because the timestamp is
  // what it computes.
  std::string sNamed = sNamedValues(request, inputs, std::string());
  // The formula's own error stays in the local record. The caller gets only the fixed timestamp
  // text.
  if (!bEvaluateFormula(pHost, inputs.sTimestampFormula, sNamed, s, bNothing, formulaError))
    return err.Fail(kErrGeneral, kTextTimestampInvalid);
  if (bNothing) return err.Fail(kErrGeneral, kTextTimestampEmpty);
  return true;
}

}  // namespace

bool bComputeHeaders(CHTTPRequest& request, const std::vector<SHeaderFormula>& aFormulas,
                     const SFormulaInputs& inputs, SHttpError& err) {
  bool bAny = false;
  // Named values, the host lookup and the clock are all skipped when no formula has a name.
  for (const SHeaderFormula& f : aFormulas) bAny = bAny || !f.sName.empty();
  if (!bAny) return true;
  IHostServices* pHost = NHostBridge::pHostServices();
  std::string sTimestamp;
  if (!Timestamp(pHost, request, inputs, sTimestamp, err)) return false;
  // Built once before the loop, so setting a header does not change the values that later formulas
  // see.
  std::string sNamed = sNamedValues(request, inputs, sTimestamp);
  for (const SHeaderFormula& f : aFormulas) {
    if (f.sName.empty()) continue;
    std::string sValue;
    bool bNothing = false;
    // Stops at the first failing formula. Headers set by earlier formulas stay on the request.
    if (!bEvaluateFormula(pHost, f.sFormula, sNamed, sValue, bNothing, err)) return false;
    // A formula that compiles to nothing still sets its header, with an empty value.
    request.SetHeaderByName(f.sName, sValue);
  }
  return true;
}

}  // namespace NHTTP
