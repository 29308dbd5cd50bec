// Module-wide link to the host: the host services pointer, the message
// formatters the host handed out, and the host's log label. Set while the
// module registers (or by a test); read by every layer above.
#pragma once
#include <cstdint>
#include <string>

#include "webservice/hostinterfaces.h"
#include "webservice/hostvariant.h"

namespace NHostBridge {

void SetHostServices(IHostServices* pServices);
IHostServices* pHostServices();

void SetFormatters(PFN_FORMAT_MESSAGE pfnFormat, PFN_FORMAT_MESSAGE_TEXT pfnFormatText);
PFN_FORMAT_MESSAGE pfnFormatter();
PFN_FORMAT_MESSAGE_TEXT pfnFormatterText();

// The text of string-table message `nNumber` with up to two inserts, through
// the host's formatter. Without a host the text is "#<number>" followed by the
// inserts, so that failures stay readable in bare unit tests.
std::string sMessage(std::uint32_t nNumber, const CHostVariant* pV1 = nullptr,
                     const CHostVariant* pV2 = nullptr);
std::string sMessageText(std::uint32_t nNumber, const char* psz1 = nullptr, const char* psz2 = nullptr);

// Puts `v` into the error form with `dwCode` and the text of message `nNumber`.
void SetErrorMessage(CHostVariant& v, std::uint32_t dwCode, std::uint32_t nNumber, const char* psz1 = nullptr,
                     const char* psz2 = nullptr);

// Tells the host how far long work has come (no-op without a host).
void ReportProgress(const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal);

// The host's name-and-version text, written into every log line.
void SetHostLabel(std::string sLabel);
const std::string& sHostLabel();

}  // namespace NHostBridge
