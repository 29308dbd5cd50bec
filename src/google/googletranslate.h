// NGoogleApi::CGoogleTranslate: texts through the Google Cloud Translation
// service (v2), sent with a web service client that the host makes for it
// (kind 35), to the base address of setting GOOGLE_TRANSLATE_URL. Every
// translation obtained is remembered per pair of languages in a bounded
// memory shared by the threads that call the client.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "google/boundedcache.h"
#include "google/googleclientref.h"
#include "webservice/google.h"
#include "webservice/hostinterfaces.h"

class IClientWebService;

namespace NGoogleApi {

class CGoogleApi;

// Above this many characters of parameters (their count plus their
// lengths) a request goes as POST with a method override, since Google
// refuses longer GET addresses.
inline constexpr std::size_t kMaxGetParameterLength = 1981;

class CGoogleTranslate final : public IGoogleTranslate {
 public:
  explicit CGoogleTranslate(CGoogleApi* pParent);
  ~CGoogleTranslate() override;
  CGoogleTranslate(const CGoogleTranslate&) = delete;
  CGoogleTranslate& operator=(const CGoogleTranslate&) = delete;

  std::uint32_t nSlot0() override { return 1; }
  std::uint32_t nAddRef() override { return m_ref.nAddRef(); }
  std::uint32_t nRelease() override { return m_ref.nRelease(); }
  IGoogleApi* pGetParent() override;
  bool bTranslateList(const std::vector<std::string>& aTexts, std::vector<std::string>* pResults,
                      const char* pszSource, const char* pszTarget, std::uint32_t nHtml,
                      CHostVariant* pError) override;
  bool bTranslate(const char* pszText, std::string* pResult, const char* pszSource, const char* pszTarget,
                  std::uint32_t nHtml, CHostVariant* pError) override;

  std::size_t nRemembered() const { return m_memory.nSize(); }
  std::uint32_t nRefCount() const { return m_ref.nCount(); }

 private:
  struct SPending {
    std::size_t nIndex;  // in the caller's list
    std::string sMemoryKey;
  };
  bool _bTranslateList(const std::vector<std::string>& aTexts, std::vector<std::string>& aResults,
                       const std::string& sSource, const std::string& sTarget, bool bHtml,
                       CHostVariant& vError);
  IClientWebService* pNewWebClient(bool bPost, CHostVariant& vError);
  bool _bSend(IClientWebService& client, bool bPost,
              const std::vector<std::pair<std::string, std::string>>& aParams, CHostVariant& vError);
  void TakeAnswer(IClientWebService& client, const std::vector<SPending>& aPending,
                  std::vector<std::string>& aResults);
  void TakeFailure(IClientWebService& client, CHostVariant& vError);

  CGoogleClientRef m_ref;
  CGoogleApi* m_pParent;
  IHostObject* m_pHost;
  // Key: encoded source "." encoded target, NUL, the source text.
  CBoundedCache<std::string> m_memory;
};

}  // namespace NGoogleApi
