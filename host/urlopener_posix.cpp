#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <thread>
#include <vector>

#include "host/urlopener.h"

extern char** environ;

namespace NHost {

bool bIsBrowsableUrl(const std::string& sUrl) {
  auto bStartsNoCase = [&](const char* pszPrefix) {
    std::size_t n = std::char_traits<char>::length(pszPrefix);
    if (sUrl.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(sUrl[i])) != pszPrefix[i]) return false;
    return true;
  };
  if (!bStartsNoCase("http://") && !bStartsNoCase("https://")) return false;
  for (unsigned char c : sUrl)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

bool bSpawnUrlOpener(const std::string& sProgram, const std::string& sUrl) {
  std::string sExe = sProgram.empty() ? "xdg-open" : sProgram;
  std::vector<char*> argv{sExe.data(), const_cast<char*>(sUrl.c_str()), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, sExe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The browser may call back into this process (the OAuth redirect), so the
  // child is reaped in the background instead of waited for here.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace NHost
