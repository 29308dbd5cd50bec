// multipart/form-data bodies as the generic client sends them.
#pragma once
#include <string>
#include <string_view>

#include "http/httperrors.h"
#include "webservice/hostvariant.h"

namespace NHTTP {

// Appends one form-data part for a field to sBody: a text value as it is; a
// byte string as "data.bin" (application/octet-stream); a file value with
// its base name and the MIME type of its extension. After the last field
// the closing delimiter follows. Names are quoted as RFC 7578 4.2 says.
// False (body unchanged) when a file cannot be read.
bool AddFormField(std::string& sBody, std::string_view sBoundary, std::string_view sFieldName,
                  const CHostVariant& vValue, bool bLast, SHttpError& err);

// A name for a quoted-string of Content-Disposition: '"' as %22, CR as %0D,
// LF as %0A.
std::string sFormDataName(std::string_view sName);
// The last path component of a file name ("/" or "\" separated).
std::string_view svBaseName(std::string_view sPath);

}  // namespace NHTTP
