// The host's stores for OAuth 2 (objects the host services create by kind:
// kHostKindTokenStore and kHostKindProtectedSettings). Each comes with one
// reference for the caller. Values stay in the store; nothing is logged.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "webservice/hostinterfaces.h"

// The keys under which a token is kept.
struct STokenKey {
  const char* pszTokenEndpoint = "";
  const char* pszScopes = "";
  const char* pszClientId = "";
  const char* pszStoragePath = "";
};

class IHostTokenStore {
 public:
  virtual void Release() = 0;
  // False when no access token is stored. pExpiresUtc: seconds since 1970.
  virtual bool bLoadAccessToken(IHostContext* pContext, const STokenKey& key, std::string* pToken,
                                std::string* pTokenType, std::int64_t* pExpiresUtc) = 0;
  virtual bool bLoadRefreshToken(IHostContext* pContext, const STokenKey& key, std::string* pToken) = 0;
  virtual bool bStoreRefreshToken(IHostContext* pContext, const STokenKey& key, const char* pszToken) = 0;
  virtual bool bStoreAccessToken(IHostContext* pContext, const STokenKey& key, const char* pszToken,
                                 const char* pszTokenType, std::uint32_t nLifetimeSeconds) = 0;

 protected:
  virtual ~IHostTokenStore() = default;
};

class IProtectedSettingsStore {
 public:
  virtual void Release() = 0;
  // Opens the store with its key text, application and product words.
  virtual bool bOpen(const char* pszKey, const char* pszApplication, const char* pszProduct) = 0;
  // The values of a section for one domain (for example "oauth2", "example.com").
  virtual bool bReadSection(const char* pszSection, const char* pszDomain,
                            std::map<std::string, std::string>* pValues) = 0;

 protected:
  virtual ~IProtectedSettingsStore() = default;
};
