#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <sstream>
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

std::string sBrowserFromEnvironment() {
  const char* psz = std::getenv("BROWSER");
  std::string s = psz ? psz : "";
  return s.substr(0, s.find(':'));
}

bool bSpawnUrlOpener(const std::string& sCommand, const std::string& sUrl) {
  std::vector<std::string> aWords;
  std::istringstream in(sCommand);
  for (std::string sWord; in >> sWord;) aWords.push_back(sWord);
  if (aWords.empty()) aWords.push_back("xdg-open");
  // "%s" in a word stands for the URL (the BROWSER convention); otherwise
  // the URL is the last argument.
  bool bPlaced = false;
  for (std::size_t i = 1; i < aWords.size(); ++i)
    if (std::size_t n = aWords[i].find("%s"); n != std::string::npos) {
      aWords[i].replace(n, 2, sUrl);
      bPlaced = true;
    }
  if (!bPlaced) aWords.push_back(sUrl);
  std::vector<char*> argv;
  for (std::string& s : aWords) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // The browser may call back into this process (the OAuth redirect), so the
  // child is reaped in the background instead of waited for here.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace NHost
