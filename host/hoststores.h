// The stand-in host's OAuth 2 stores. With a file name they persist in a file
// created readable and writable by the owner only; without one they live in
// memory (tests). One object is shared by every caller, counted atomically.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "webservice/hoststores.h"

namespace NHost {

class CTokenStore : public IHostTokenStore {
 public:
  explicit CTokenStore(std::string sFile);  // one reference for the creator
  void AddRef() { ++m_nRefCount; }
  void Release() override;
  bool bLoadAccessToken(IHostContext* pContext, const STokenKey& key, std::string* pToken,
                        std::string* pTokenType, std::int64_t* pExpiresUtc) override;
  bool bLoadRefreshToken(IHostContext* pContext, const STokenKey& key, std::string* pToken) override;
  bool bStoreRefreshToken(IHostContext* pContext, const STokenKey& key, const char* pszToken) override;
  bool bStoreAccessToken(IHostContext* pContext, const STokenKey& key, const char* pszToken,
                         const char* pszTokenType, std::uint32_t nLifetimeSeconds) override;
  // Drops every token kept for a token endpoint and client id (all scopes
  // and paths); an empty client id matches every client. Returns how many
  // entries went.
  std::size_t nForget(const std::string& sTokenEndpoint, const std::string& sClientId);
  // The file the tokens are kept in (empty: memory only).
  const std::string& sFile() const { return m_sFile; }

 private:
  struct SEntry {
    std::string sAccess, sType, sRefresh;
    std::int64_t nExpiresUtc = 0;
  };
  ~CTokenStore() override = default;
  static std::string sKeyOf(const STokenKey& key);
  void Load();
  bool bSave() const;

  std::atomic<std::uint32_t> m_nRefCount{1};
  std::string m_sFile;
  std::mutex m_mutex;
  std::map<std::string, SEntry> m_map;
};

class CProtectedSettingsStore : public IProtectedSettingsStore {
 public:
  explicit CProtectedSettingsStore(std::string sFile);  // one reference for the creator
  void AddRef() { ++m_nRefCount; }
  void Release() override;
  // With an expected key set, bOpen accepts only that key.
  void SetExpectedKey(std::string sKey);
  bool bOpen(const char* pszKey, const char* pszApplication, const char* pszProduct) override;
  bool bReadSection(const char* pszSection, const char* pszDomain,
                    std::map<std::string, std::string>* pValues) override;
  // Sets a value in memory (and in the file, when there is one).
  bool bSet(const std::string& sSection, const std::string& sDomain, const std::string& sKey,
            const std::string& sValue);

 private:
  ~CProtectedSettingsStore() override = default;
  void Load();
  bool bSave() const;

  std::atomic<std::uint32_t> m_nRefCount{1};
  std::string m_sFile;
  std::string m_sExpectedKey;
  std::mutex m_mutex;
  // "[section domain]" -> key -> value
  std::map<std::string, std::map<std::string, std::string>> m_map;
};

// Creates or replaces sPath with sContent, mode 0600 from the start.
bool bWritePrivateFile(const std::string& sPath, const std::string& sContent);
// Reads sPath only when its owner alone may read it.
bool bReadPrivateFile(const std::string& sPath, std::string& sContent);

}  // namespace NHost
