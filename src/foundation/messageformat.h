// Insert expansion for message texts and trace lines: "%1" and "%2" take the
// values' text forms, "%1!conv!" formats a value with a printf conversion
// ("d", "x", "08X", "I64u", "s", ".2f"...; "I64" and "ll" mean 64-bit,
// otherwise integers are 32-bit), "%%" is a percent sign. Anything malformed,
// or an insert number without a value slot, is copied as it is.
#pragma once
#include <string>

class CHostVariant;

namespace NText {

// A null value inserts an empty text (or 0 for a number conversion).
std::string FormatMessageInserts(const std::string& sPattern, const CHostVariant* v1, const CHostVariant* v2);
// Text values; number conversions read them as numbers ("0x" hexadecimal too).
std::string FormatMessageInserts(const std::string& sPattern, const char* psz1, const char* psz2);
// No values (both slots null).
std::string FormatMessageInserts(const std::string& sPattern);

}  // namespace NText
