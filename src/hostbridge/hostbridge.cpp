/*
 * Keeps the links to the host in file-scope variables that the setters overwrite and the getters
 * return unchanged. The message builders use the host's formatter when one is set, and a "#number
 * inserts" text otherwise.
 */
#include "hostbridge/hostbridge.h"

namespace NHostBridge {
namespace {
IHostServices* g_pServices = nullptr;
PFN_FORMAT_MESSAGE g_pfnFormat = nullptr;
PFN_FORMAT_MESSAGE_TEXT g_pfnFormatText = nullptr;
// A function-local static is built on first use, so the label is ready even when it is read while
// another static is being constructed.
std::string& HostLabel() {
  static std::string s;
  return s;
}

std::string Fallback(std::uint32_t nNumber, const std::string& s1, const std::string& s2) {
  // Example: number 12 with inserts "x" and "" gives "#12 x"; an empty insert adds no blank.
  std::string s = "#" + std::to_string(nNumber);
  if (!s1.empty()) s += " " + s1;
  if (!s2.empty()) s += " " + s2;
  return s;
}
}  // namespace

void SetHostServices(IHostServices* pServices) { g_pServices = pServices; }
IHostServices* pHostServices() { return g_pServices; }

void SetFormatters(PFN_FORMAT_MESSAGE pfnFormat, PFN_FORMAT_MESSAGE_TEXT pfnFormatText) {
  g_pfnFormat = pfnFormat;
  g_pfnFormatText = pfnFormatText;
}

PFN_FORMAT_MESSAGE pfnFormatter() { return g_pfnFormat; }
PFN_FORMAT_MESSAGE_TEXT pfnFormatterText() { return g_pfnFormatText; }

std::string sMessage(std::uint32_t nNumber, const CHostVariant* pV1, const CHostVariant* pV2) {
  std::string s;
  if (g_pfnFormat) {
    // Whatever the formatter leaves in s is returned, even an empty text.
    g_pfnFormat(&s, nNumber, pV1, pV2);
    return s;
  }
  // A null variant counts as an empty insert.
  return Fallback(nNumber, pV1 ? pV1->sText() : "", pV2 ? pV2->sText() : "");
}

std::string sMessageText(std::uint32_t nNumber, const char* psz1, const char* psz2) {
  std::string s;
  if (g_pfnFormatText) {
    g_pfnFormatText(&s, nNumber, psz1, psz2);
    return s;
  }
  return Fallback(nNumber, psz1 ? psz1 : "", psz2 ? psz2 : "");
}

void SetErrorMessage(CHostVariant& v, std::uint32_t dwCode, std::uint32_t nNumber, const char* psz1,
                     const char* psz2) {
  v.SetError(dwCode, sMessageText(nNumber, psz1, psz2));
}

void ReportProgress(const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal) {
  if (g_pServices) g_pServices->vReportProgress(pszTask, nDone, nTotal);
}

void SetHostLabel(std::string sLabel) { HostLabel() = std::move(sLabel); }
const std::string& sHostLabel() { return HostLabel(); }

}  // namespace NHostBridge
