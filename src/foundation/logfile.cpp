// Log entries: one open, write and close per entry, so that every thread can
// log without a lock; the whole entry goes out in one append.
#include "foundation/logfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/calendar.h"
#include "foundation/system.h"
#include "hostbridge/hostbridge.h"

namespace NLog {
namespace {

// The context's regional settings, else the host's defaults (object kind 47);
// one reference for the caller, or null.
IRegionalSettings* pRegionalSettings(IHostServices* pServices, IHostContext* pContext) {
  if (!pContext) return nullptr;
  if (IRegionalSettings* p = pContext->pGetRegionalSettings()) return p;
  return static_cast<IRegionalSettings*>(
      pServices->pCreateObject(kHostKindRegionalSettings, pContext, nullptr));
}

// The current date and time in the host's regional pictures, or the default
// pictures without a host.
std::string Timestamp() {
  const SSystemTime stNow = NCalendar::NowUtc();
  IHostServices* pServices = NHostBridge::pHostServices();
  IHostContext* pContext = pServices ? pServices->pGetCurrentContext() : nullptr;
  IRegionalSettings* pRegional = pRegionalSettings(pServices, pContext);
  std::string s = NCalendar::FormatLocalDateTime(stNow, pRegional);
  if (pRegional) pRegional->Release();
  if (pContext) pContext->Release();
  return s;
}

bool WriteAll(int fd, const std::string& s) {
  std::size_t nDone = 0;
  while (nDone < s.size()) {
    const ssize_t n = ::write(fd, s.data() + nDone, s.size() - nDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    nDone += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string FormatLogEntry(std::string_view sMessage) {
  std::string s = Timestamp();
  s += '\t';
  const std::string& sLabel = NHostBridge::sHostLabel();
  if (!sLabel.empty()) {
    s += '[';
    s += sLabel;
    s += ']';
  }
  s += "\t{";
  s += std::to_string(NSystem::CurrentThreadId());
  s += '}';
  s += sMessage;
  s += "\r\n";
  return s;
}

void WriteLogEntry(const char* pszMessage, std::size_t nLength, const char* pszLogFolder,
                   const SLogSettings& settings) {
  std::string_view sMessage;
  if (pszMessage)
    sMessage =
        nLength == kUnknownLength ? std::string_view(pszMessage) : std::string_view(pszMessage, nLength);
  const std::string sFile = LogFileName(pszLogFolder, settings);
  const std::string sEntry = FormatLogEntry(sMessage);
  const int fd = ::open(sFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  WriteAll(fd, sEntry);
  ::close(fd);
}

}  // namespace NLog
