// The stand-in host's formula engine, used for computed request headers.
//
// A text that starts with "=" is a formula; any other text is a constant
// that evaluates to itself. Formulas know string literals ("..." with ""
// or \" for a quote and \n, \r, \t, \\ escapes), number literals, named
// values (given at evaluation, any case), concatenation with "&",
// parentheses and these functions (any case):
//   UPPER(x) LOWER(x)              ASCII case
//   URLENCODE(x)                   every byte but letters and digits as %xx
//   PERCENTENCODE(x)               RFC 3986: keeps A-Z a-z 0-9 - . _ ~, else %XX
//   BASE64(x) HEX(x)               encodings of the bytes of x
//   SHA256(x) HMAC_SHA256(key, x)  raw digests (wrap them in HEX or BASE64)
//   CHAR(n)                        the byte n (0-255)
//   CONCAT(x, ...)                 concatenation
// Example: ="HMAC " & BASE64(HMAC_SHA256(PASSWORD, METHOD & CHAR(10) & PATH))
#pragma once
#include "webservice/hostinterfaces.h"

namespace NHost {

// Compiles a formula. Returns an object with one reference for the caller;
// null with an error-form pError when the text does not parse; null with
// pError left empty when the text compiles to nothing (blank, or "=" alone).
IFormula* pCompileFormula(const char* pszText, CHostVariant* pError);

}  // namespace NHost
