/*
 * Keeps OAuth tokens and protected settings in memory, mirrored to files that only their owner may
 * access. Each store loads its file in the constructor. After every change, under its mutex, it
 * rewrites the whole file through bWritePrivateFile's temporary file and rename. An empty file
 * path keeps a store in memory only. sEscape protects tabs, newlines, brackets and = inside fields
 * so they cannot break the line formats.
 */
#include "host/hoststores.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <vector>

namespace NHost {
namespace {

// Fields are written tab-separated; these bytes are escaped as %XX.
std::string sEscape(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string o;
  for (unsigned char c : s) {
    if (c == '%' || c == '\t' || c == '\n' || c == '\r' || c == '[' || c == ']' || c == '=') {
      o += '%';
      o += kHex[c >> 4];
      o += kHex[c & 15];
    } else {
      o += static_cast<char>(c);
    }
  }
  return o;
}

int nHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses sEscape. A % not followed by two hex digits is kept as it is, and lower-case hex digits
// are also accepted.
std::string sUnescape(const std::string& s) {
  std::string o;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && nHex(s[i + 1]) >= 0 && nHex(s[i + 2]) >= 0) {
      o += static_cast<char>(nHex(s[i + 1]) * 16 + nHex(s[i + 2]));
      i += 2;
    } else {
      o += s[i];
    }
  }
  return o;
}

// getline yields no empty final piece after a trailing separator, but empty fields in the middle
// are kept.
std::vector<std::string> aSplit(const std::string& s, char c) {
  std::vector<std::string> a;
  std::string sPart;
  std::istringstream in(s);
  while (std::getline(in, sPart, c)) a.push_back(sPart);
  return a;
}

}  // namespace

// Creates the missing folders of sFolder, each readable by its owner only.
void EnsureFolder(const std::string& sFolder) {
  // Starts at offset 1 so that a leading / is not treated as a folder. For /a/b it creates /a and
  // then /a/b. mkdir failures, such as a folder that already exists, are ignored.
  for (std::size_t n = sFolder.find('/', 1);; n = sFolder.find('/', n + 1)) {
    mkdir(sFolder.substr(0, n).c_str(), 0700);
    if (n == std::string::npos) break;
  }
}

bool bWritePrivateFile(const std::string& sPath, const std::string& sContent) {
  // Only the part before the last / is a folder. A path with no /, or one directly under /,
  // creates none.
  if (std::size_t n = sPath.rfind('/'); n != std::string::npos && n > 0) EnsureFolder(sPath.substr(0, n));
  std::string sTemp = sPath + ".tmp";
  // O_NOFOLLOW refuses a symbolic link at the temporary path. The O_CREAT mode applies only to a
  // newly created file, which is why fchmod also covers a leftover one.
  int fd = open(sTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool bOk = fchmod(fd, 0600) == 0 &&
             write(fd, sContent.data(), sContent.size()) == static_cast<ssize_t>(sContent.size());
  bOk = close(fd) == 0 && bOk;
  // The target is replaced only after a complete write and close; on any failure the temporary
  // file is removed and the old file stays.
  if (bOk) bOk = rename(sTemp.c_str(), sPath.c_str()) == 0;
  if (!bOk) unlink(sTemp.c_str());
  return bOk;
}

bool bReadPrivateFile(const std::string& sPath, std::string& sContent) {
  int fd = open(sPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // A file that group or others may access is refused outright: nothing is read and the call
  // returns false.
  bool bOk = fstat(fd, &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  sContent.clear();
  char buf[4096];
  ssize_t n;
  while (bOk && (n = read(fd, buf, sizeof buf)) > 0) sContent.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return bOk;
}

CTokenStore::CTokenStore(std::string sFile) : m_sFile(std::move(sFile)) { Load(); }

void CTokenStore::Release() {
  if (--m_nRefCount == 0) delete this;
}

// Each field is escaped before the fields are joined with tabs, so Load can use the first four
// stored fields unchanged as the map key.
std::string CTokenStore::sKeyOf(const STokenKey& k) {
  auto s = [](const char* p) { return sEscape(p ? p : ""); };
  return s(k.pszTokenEndpoint) + '\t' + s(k.pszScopes) + '\t' + s(k.pszClientId) + '\t' + s(k.pszStoragePath);
}

// Line: endpoint, scopes, client id, path, access token, type, expiry, refresh token.
void CTokenStore::Load() {
  std::string sContent;
  if (m_sFile.empty() || !bReadPrivateFile(m_sFile, sContent)) return;
  for (const std::string& sLine : aSplit(sContent, '\n')) {
    std::vector<std::string> a = aSplit(sLine, '\t');
    if (a.size() < 8) continue;
    // The expiry is a UTC seconds count stored between the type and the refresh token. atoll gives
    // 0 for a malformed value. Lines with fewer than eight fields are skipped.
    SEntry e{sUnescape(a[4]), sUnescape(a[5]), sUnescape(a[7]), std::atoll(a[6].c_str())};
    m_map[a[0] + '\t' + a[1] + '\t' + a[2] + '\t' + a[3]] = e;
  }
}

bool CTokenStore::bSave() const {
  if (m_sFile.empty()) return true;
  std::string s;
  for (const auto& [sKey, e] : m_map)
    s += sKey + '\t' + sEscape(e.sAccess) + '\t' + sEscape(e.sType) + '\t' + std::to_string(e.nExpiresUtc) +
         '\t' + sEscape(e.sRefresh) + '\n';
  return bWritePrivateFile(m_sFile, s);
}

bool CTokenStore::bLoadAccessToken(IHostContext*, const STokenKey& key, std::string* pToken,
                                   std::string* pTokenType, std::int64_t* pExpiresUtc) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_map.find(sKeyOf(key));
  // An entry created only by bStoreRefreshToken has an empty access token, so it is reported as
  // absent here.
  if (it == m_map.end() || it->second.sAccess.empty()) return false;
  if (pToken) *pToken = it->second.sAccess;
  if (pTokenType) *pTokenType = it->second.sType;
  if (pExpiresUtc) *pExpiresUtc = it->second.nExpiresUtc;
  return true;
}

bool CTokenStore::bLoadRefreshToken(IHostContext*, const STokenKey& key, std::string* pToken) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_map.find(sKeyOf(key));
  if (it == m_map.end() || it->second.sRefresh.empty()) return false;
  if (pToken) *pToken = it->second.sRefresh;
  return true;
}

bool CTokenStore::bStoreRefreshToken(IHostContext*, const STokenKey& key, const char* pszToken) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_map[sKeyOf(key)].sRefresh = pszToken ? pszToken : "";
  return bSave();
}

bool CTokenStore::bStoreAccessToken(IHostContext*, const STokenKey& key, const char* pszToken,
                                    const char* pszTokenType, std::uint32_t nLifetimeSeconds) {
  std::lock_guard<std::mutex> lock(m_mutex);
  SEntry& e = m_map[sKeyOf(key)];
  e.sAccess = pszToken ? pszToken : "";
  e.sType = pszTokenType ? pszTokenType : "";
  // Example: a lifetime of 3600 stored at time T expires at T + 3600 seconds.
  e.nExpiresUtc = static_cast<std::int64_t>(std::time(nullptr)) + nLifetimeSeconds;
  return bSave();
}

std::size_t CTokenStore::nForget(const std::string& sTokenEndpoint, const std::string& sClientId) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::size_t n = 0;
  for (auto it = m_map.begin(); it != m_map.end();) {
    std::vector<std::string> a = aSplit(it->first, '\t');
    // Matches on the unescaped endpoint and, when sClientId is not empty, on the client id as
    // well. An empty sClientId forgets every entry for that endpoint, whatever its scopes or path.
    bool bMatch = a.size() >= 3 && sUnescape(a[0]) == sTokenEndpoint &&
                  (sClientId.empty() || sUnescape(a[2]) == sClientId);
    if (bMatch) {
      it = m_map.erase(it);
      ++n;
    } else {
      ++it;
    }
  }
  if (n) bSave();
  return n;
}

CProtectedSettingsStore::CProtectedSettingsStore(std::string sFile) : m_sFile(std::move(sFile)) { Load(); }

void CProtectedSettingsStore::Release() {
  if (--m_nRefCount == 0) delete this;
}

void CProtectedSettingsStore::SetExpectedKey(std::string sKey) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_sExpectedKey = std::move(sKey);
}

bool CProtectedSettingsStore::bOpen(const char* pszKey, const char*, const char*) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // An empty expected key accepts any key, null included. Otherwise the key must match exactly.
  return m_sExpectedKey.empty() || (pszKey && m_sExpectedKey == pszKey);
}

bool CProtectedSettingsStore::bReadSection(const char* pszSection, const char* pszDomain,
                                           std::map<std::string, std::string>* pValues) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (pValues) pValues->clear();
  // Section and domain are joined by one space, matching the [section domain] header that Load
  // reads and bSave writes.
  auto it = m_map.find(std::string(pszSection ? pszSection : "") + ' ' + (pszDomain ? pszDomain : ""));
  if (it == m_map.end()) return false;
  if (pValues) *pValues = it->second;
  return true;
}

bool CProtectedSettingsStore::bSet(const std::string& sSection, const std::string& sDomain,
                                   const std::string& sKey, const std::string& sValue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_map[sSection + ' ' + sDomain][sKey] = sValue;
  return bSave();
}

// Sections "[oauth2 example.com]" followed by "key=value" lines, escaped.
void CProtectedSettingsStore::Load() {
  std::string sContent;
  if (m_sFile.empty() || !bReadPrivateFile(m_sFile, sContent)) return;
  std::string sSection;
  for (const std::string& sLine : aSplit(sContent, '\n')) {
    // A header needs at least one byte between its brackets. Key lines before the first header are
    // ignored. The first = splits key from value, since sEscape escapes any = inside keys.
    if (sLine.size() > 2 && sLine.front() == '[' && sLine.back() == ']') {
      sSection = sUnescape(sLine.substr(1, sLine.size() - 2));
    } else if (std::size_t nEq = sLine.find('='); nEq != std::string::npos && !sSection.empty()) {
      m_map[sSection][sUnescape(sLine.substr(0, nEq))] = sUnescape(sLine.substr(nEq + 1));
    }
  }
}

bool CProtectedSettingsStore::bSave() const {
  if (m_sFile.empty()) return true;
  std::string s;
  for (const auto& [sSection, map] : m_map) {
    s += '[' + sEscape(sSection) + "]\n";
    for (const auto& [sKey, sValue] : map) s += sEscape(sKey) + '=' + sEscape(sValue) + '\n';
  }
  return bWritePrivateFile(m_sFile, s);
}

}  // namespace NHost
