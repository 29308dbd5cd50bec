/*
 * Loads and looks up host settings in three layers: values set in code, then the environment, then
 * a file. The file is parsed completely into a local map, which is swapped in under the mutex only
 * on success, so a failed load keeps the previous values. Lookups take the same lock.
 */
#include "host/hostsettings.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace NHost {
namespace {

std::string sTrim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool bOwnerOnly(const std::string& sPath) {
  struct stat st;
  // A file that cannot be stat'ed counts as not private, so its secret values are skipped.
  return stat(sPath.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool bIsSettingName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '_' && c != '.' && c != '-') return false;
  return true;
}

}  // namespace

bool CHostSettings::bIsSecretKey(const std::string& sKey) {
  // Case-sensitive substring match: DB_PASSWORD and SERVICE_API_KEY are secret, but db_password is
  // not.
  for (const char* psz : {"SECRET", "APIKEY", "PASSWORD", "_KEY", "_PIN"})
    if (sKey.find(psz) != std::string::npos) return true;
  return false;
}

bool CHostSettings::bLoadFile(const std::string& sPath, std::string* pError) {
  std::ifstream in(sPath);
  if (!in) {
    if (pError) *pError = "cannot read the settings file " + sPath;
    return false;
  }
  bool bPrivate = bOwnerOnly(sPath);
  std::map<std::string, std::string> map;
  std::string sLine;
  int nLine = 0;
  while (std::getline(in, sLine)) {
    ++nLine;
    std::string s = sTrim(sLine);
    if (s.empty() || s[0] == '#') continue;
    std::size_t nEq = s.find('=');
    // A line with no = gets an empty key, which fails the name check below, so nEq is valid once
    // past that check.
    std::string sKey = nEq == std::string::npos ? "" : sTrim(s.substr(0, nEq));
    // Anything else than name=value (a binary file, a stray line) is a mistake worth telling.
    if (!bIsSettingName(sKey) || s.find('\0') != std::string::npos) {
      if (pError) *pError = sPath + ":" + std::to_string(nLine) + ": not a NAME=value line";
      return false;
    }
    if (!bPrivate && bIsSecretKey(sKey)) {
      std::fprintf(stderr, "settings: %s ignored: %s is readable by others (chmod 600)\n", sKey.c_str(),
                   sPath.c_str());
      continue;
    }
    // A later line for the same key replaces an earlier one.
    map[sKey] = sTrim(s.substr(nEq + 1));
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapFile = std::move(map);
  return true;
}

void CHostSettings::Set(const std::string& sKey, const std::string& sValue) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapSet[sKey] = sValue;
}

void CHostSettings::Unset(const std::string& sKey) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mapSet.erase(sKey);
}

std::optional<std::string> CHostSettings::oGet(const std::string& sKey) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (auto it = m_mapSet.find(sKey); it != m_mapSet.end()) return it->second;
  if (m_bUseEnvironment && !sKey.empty()) {
    if (const char* psz = std::getenv(sKey.c_str())) return std::string(psz);
  }
  if (auto it = m_mapFile.find(sKey); it != m_mapFile.end()) return it->second;
  return std::nullopt;
}

std::uint32_t CHostSettings::dwGet(const std::string& sKey) const {
  std::string s = sGet(sKey);
  std::uint32_t n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  // The whole string must be digits: 12abc, -1, a blank value and anything above 4294967295 all
  // give 0.
  return ec == std::errc() && p == s.data() + s.size() ? n : 0;
}

}  // namespace NHost
