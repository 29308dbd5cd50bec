// Encodings shared by OAuth 1.0a and OAuth 2: RFC 3986 percent-encoding and
// form fields (application/x-www-form-urlencoded).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NWWW {

using TFormFields = std::vector<std::pair<std::string, std::string>>;

// Letters, digits, "-", ".", "_" and "~" stay; every other byte becomes "%"
// and two upper-case hexadecimal digits (RFC 5849 3.6).
std::string sOAuthEncode(std::string_view s);
// The fields joined as name=value pairs with "&", both sides encoded.
std::string sFormEncode(const TFormFields& aFields);
// Splits a form text ("+" is a blank, "%hh" a byte). False when a pair has a
// bad escape or the text is empty; the fields read so far stay.
bool bParseForm(std::string_view sText, TFormFields& aFields);
// The value of the first field of that name; null when none.
const std::string* pFormValue(const TFormFields& aFields, std::string_view sName);
// Base64 with the URL-safe alphabet and no padding (RFC 7636 appendix A).
std::string sBase64Url(const void* pData, std::size_t nLength);

}  // namespace NWWW
