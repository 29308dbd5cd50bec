// Parameters of the execute operations: parsed from "name=value;..." texts
// and "name=value" lines, converted from the interface's maps, and written
// as a form-encoded body.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "webservice/clientwebservice.h"

namespace NWebService {

// "a=1; b=x%20y": fields split at ";" and trimmed; each non-empty one is
// split at its first "=" into name and value (everything after that "=",
// later "=" included, so base64 padding survives); both are URL-decoded.
// Each entry gets the flags kWSEncodeBoth. The list is emptied first.
void ParseParameterText(std::string_view sText, TWSParameters& aOut);
// One "name=value" field, trimmed; false when it is empty.
bool bParseParameterField(std::string_view sField, SWSParameter& out);

// "+" is a blank and "%" with two hexadecimal digits that byte; a "%" not
// followed by two such digits stays as it is.
std::string sDecodeParameterText(std::string_view s);

// The maps of the interface in map order (ascending names, byte for byte).
TWSParameters ParametersFromMap(const TWSParamMap& m);
TWSParameters ParametersFromMap(const TWSValueMap& m);

// The text a parameter value is sent as: its text form; bytes and loaded
// files as their bytes; a file not loaded as its name.
std::string sValueText(const CHostVariant& v);

// name=value pairs joined by "&": the name URL-encoded when the high four
// flag bits are set, the value when the low four are.
std::string sFormEncode(const TWSParameters& aParams);

}  // namespace NWebService
