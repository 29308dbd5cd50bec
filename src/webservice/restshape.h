// How a REST exchange shapes its request: the request path from path and
// sub-path, the methods that carry a body, the content type a body implies,
// and multipart/form-data bodies made from parameters.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "http/httperrors.h"
#include "webservice/clientwebservice.h"

namespace NWebService {

// Leading "/" and "\" leave the path (or, without a path, the sub-path);
// then path, "/" unless the text already ends with one, and the sub-path;
// a "/" goes in front when missing. False when both are empty.
// The text without the slashes and backslashes it begins with.
std::string_view svWithoutLeadingSlashes(std::string_view s);

bool bJoinRestPath(std::string_view sPath, std::string_view sSubPath, std::string& sOut);

enum class EMethodBody { kNone, kBody, kUnsupported };
// GET, HEAD, TRACE, OPTIONS carry no body; POST, PUT, DELETE, PATCH,
// CONNECT do; any other value is not supported.
EMethodBody MethodBody(std::int32_t nMethod);

// The content type identifier a body implies when none is set: 0 for an
// empty body, 102 for bytes, the extension's type for a file, and for text
// by its first non-blank character: "<" XML, "[" or "{" JSON, else text/plain.
int nContentTypeOfBody(const CHostVariant& vBody);

// "--------------------------QUIRN" and two fresh request ids in upper-case
// base 32, the second-made first.
std::string sNewFormDataBoundary();
// Every parameter as one form-data part, then the closing delimiter. A file
// part takes the parameter's sContentType when set. False (with err) when a
// file cannot be read.
bool bBuildFormData(const TWSParameters& aParams, std::string_view sBoundary, std::string& sBody,
                    NHTTP::SHttpError& err);

// A number in base 32 with the digits 0-9 and A-V.
std::string sBase32Upper(std::uint64_t n);

}  // namespace NWebService
