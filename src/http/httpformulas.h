// Computed request headers: values given by formulas of the host's formula
// engine, evaluated over named values of the request (each under a French
// and an English name: PROTOCOLE/PROTOCOL, SCHEME, HOTE/HOST, PORT,
// UTILISATEUR/USER, MOTDEPASSE/PASSWORD, CHEMIN/PATH, REQUETE/QUERY,
// CORPS/BODY, HORODATAGE/TIMESTAMP, METHODE/METHOD, URL/URI).
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "http/httperrors.h"
#include "webservice/hostvariant.h"

class IHostServices;

namespace NHTTP {

class CHTTPRequest;

struct SHeaderFormula {
  std::string sName;
  std::string sFormula;
};

struct SFormulaInputs {
  std::string sUser;
  std::string sPassword;
  const CHostVariant* pBody = nullptr;
  std::string sTimestampFormula;  // empty: the current time
};

// The named values as the formula engine takes them: "NAME=value" entries
// separated by NULs, ending with an empty name. A value holding a NUL byte
// ends at it.
std::string sNamedValues(const CHTTPRequest& request, const SFormulaInputs& inputs,
                         const std::string& sTimestamp);

// Evaluates one formula: an empty text or one that compiles to nothing gives
// an empty value. False with the formula's error otherwise.
bool bEvaluateFormula(IHostServices* pHost, const std::string& sFormula, const std::string& sNamedValues,
                      std::string& sValue, bool& bCompiledToNothing, SHttpError& err);

// Sets every header of the list with a non-empty name on the request. The
// timestamp comes from the timestamp formula, or from the clock (seconds
// since 1970, UTC). Uses the host services of the host bridge. False with
// the error filled when a formula fails.
bool bComputeHeaders(CHTTPRequest& request, const std::vector<SHeaderFormula>& aFormulas,
                     const SFormulaInputs& inputs, SHttpError& err);

// Test seam: the clock of the default timestamp (null: time()).
void SetTimestampClockForTesting(std::time_t (*pfnNow)());

}  // namespace NHTTP
