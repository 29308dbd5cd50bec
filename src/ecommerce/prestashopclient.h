// NECommerce::CClientPrestashop: the connector for the PrestaShop web
// service below "<shop>/api/": HTTP Basic authentication with the web
// service key (setting 1) as user name, XML or JSON answers, images as
// multipart uploads and byte downloads, and read-only fields removed before
// writing.
#pragma once
#include <functional>
#include <string>

#include "ecommerce/ecommerceclient.h"
#include "ecommerce/ecommerceresources.h"
#include "ecommerce/prestashoptarget.h"

namespace NECommerce {

class CClientPrestashop final : public CClientECommerce {
 public:
  explicit CClientPrestashop(IHostObject* pHost);
  ~CClientPrestashop() override;

  bool bLitXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  bool bRechercheXXX(CHostVariant* pOut, std::uint32_t nType, const TECommerceCriteria& criteria,
                     TECommerceParams& params) override;
  bool bCreerXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  bool bModifierXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  bool bSupprimerXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  bool bFilterByIDXXX(CHostVariant* pOut, std::uint32_t nType, std::uint32_t nOwnerType,
                      const TECommerceCriteria& criteria, TECommerceParams& params) override;
  bool bInitCreateXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  const char* pszGetName() override { return "Prestashop"; }

  // Largest answer, and largest image file sent (bytes).
  std::size_t nMaxBytes() const { return m_nMaxBytes; }

  // Answer handlers get the answer text (host code page) and return true
  // when they could use it; otherwise they fill the answer error record.
  using TAnswerHandler = std::function<bool(const std::string& sAnswer)>;

 private:
  // Exchanges (prestashopexchange.cpp).
  bool __bExecuteText(const char* pszMethod, const CRequestTarget& target, const TAnswerHandler& handler);
  bool __bExecuteBytes(const CRequestTarget& target, CHostVariant& vOut);
  bool __bExecuteBody(const char* pszMethod, const CRequestTarget& target, const CHostVariant& vBody,
                      const TAnswerHandler& handler);
  bool __bExecuteMultipart(const CRequestTarget& target, const TMultipartParts& parts,
                           const TAnswerHandler& handler);
  // One request; sAnswer gets the body as received (UTF-8 or bytes).
  bool __bSend(const char* pszMethod, const CRequestTarget& target, const std::string& sBody,
               const std::string& sContentType, std::string& sAnswer, std::string* psContentType);
  // The handler's verdict, with the answer error record copied on failure.
  bool _bHandle(const TAnswerHandler& handler, const std::string& sAnswerUtf8);

  // Targets and checks (prestashopclient.cpp).
  const SResourceType* _pCheckType(std::uint32_t nType, std::uint32_t dwOperation, const char* pszMethod);
  // Appends params[nKey] as a path segment after checking it (false: error set).
  bool _bAddIdSegment(CRequestTarget& target, const TECommerceParams& params, std::int32_t nKey,
                      const char* pszName);
  bool _bIdText(const TECommerceParams& params, std::int32_t nKey, const char* pszName, std::string& sOut);
  void _AddQueryOptions(CRequestTarget& target, std::uint32_t nType, std::uint32_t dwOperation,
                        const TECommerceParams& params);
  bool _bAddCriteria(CRequestTarget& target, const TECommerceCriteria& criteria,
                     const TECommerceParams& params);
  bool _bRefuseFilterValue(const std::string& sValue);
  bool _bList(CHostVariant* pOut, const SResourceType& type, const CRequestTarget& target,
              const TECommerceParams& params);

  // Filters (prestashopfilter.cpp).
  bool _bFilterByIDXXX_NotIDField(CHostVariant* pOut, const SResourceType& type, std::uint32_t nOwnerType,
                                  std::string_view svFilter, std::string_view svField,
                                  const TECommerceCriteria& criteria, TECommerceParams& params);
  bool _bFilterByIDXXX_ByAssociation(CHostVariant* pOut, const SResourceType& type, std::uint32_t nOwnerType,
                                     std::string_view svPath, const TECommerceCriteria& criteria,
                                     TECommerceParams& params);
  // The owner's record as XML (its read answer's record element).
  bool _bReadOwnerXml(std::uint32_t nOwnerType, TECommerceParams& params, std::string& sXml);

  // Writing (prestashopwrite.cpp).
  bool _bSynopsis(const SResourceType& type, std::string& sSynopsis);
  // Images (prestashopimages.cpp).
  bool _bReadImage(CHostVariant* pOut, const SResourceType& type, TECommerceParams& params);
  bool _bWriteImage(CHostVariant* pOut, const SResourceType& type, TECommerceParams& params, bool bModify);

  SECommerceError m_answerError;
  std::size_t m_nMaxBytes = std::size_t(64) << 20;
};

}  // namespace NECommerce
