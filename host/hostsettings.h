// Settings of the stand-in host: values set by the program, then the
// environment, then a settings file of "name=value" lines. The environment
// wins over the file so that one run can override a deployment file.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace NHost {

class CHostSettings {
 public:
  // Reads "name=value" lines; blank lines and lines starting with "#" are
  // skipped. Secret values (see bIsSecretKey) are taken from the file only
  // when it is readable by its owner alone. False when the file cannot be read.
  bool bLoadFile(const std::string& sPath, std::string* pError = nullptr);
  void SetUseEnvironment(bool bUse) { m_bUseEnvironment = bUse; }
  // Set by the program (or a test); wins over the environment and the file.
  void Set(const std::string& sKey, const std::string& sValue);
  void Unset(const std::string& sKey);

  std::optional<std::string> oGet(const std::string& sKey) const;
  std::string sGet(const std::string& sKey) const { return oGet(sKey).value_or(""); }
  // Decimal, 0 when unset or not a number.
  std::uint32_t dwGet(const std::string& sKey) const;

  static bool bIsSecretKey(const std::string& sKey);

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_mapSet;
  std::map<std::string, std::string> m_mapFile;
  bool m_bUseEnvironment = true;
};

}  // namespace NHost
