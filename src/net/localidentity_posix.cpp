// The name a self-signed client certificate carries: user and computer.
#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/tlsclientcert.h"

namespace NNetDialogue {

namespace {

std::string sUserName() {
  // Any failure or missing entry gives an empty name, which sLocalUserAtHost turns into the
  // fallback.
  std::vector<char> buf(4096);
  passwd pw{};
  passwd* pResult = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &pResult) != 0 || !pResult || !pw.pw_name)
    return "";
  return pw.pw_name;
}

std::string sDnsName() {
  char szHost[256] = "";
  // The array starts zeroed and gethostname is given one byte less, so the last byte stays a
  // terminating NUL even if the name is cut.
  if (::gethostname(szHost, sizeof szHost - 1) != 0 || !szHost[0]) return "";
  addrinfo hints{};
  hints.ai_flags = AI_CANONNAME;
  addrinfo* pList = nullptr;
  std::string s = szHost;
  // The canonical name replaces the short one only when resolution returns it.
  if (::getaddrinfo(szHost, nullptr, &hints, &pList) == 0 && pList && pList->ai_canonname)
    s = pList->ai_canonname;
  if (pList) ::freeaddrinfo(pList);
  return s;
}

}  // namespace

std::string sLocalUserAtHost() {
  std::string sUser = sUserName(), sHost = sDnsName();
  if (sUser.empty() || sHost.empty()) return "localuser";
  return sUser + " at " + sHost;
}

}  // namespace NNetDialogue
