// NECommerce::CClientMagento: the connector for the Magento SOAP API v2
// below "<shop>/api/v2_soap/". Every operation runs in its own session:
// login with the API user (setting 0) and key (setting 1), one call built
// from a request template of the module, then endSession whatever the call
// gave. Reads orders (product options unserialized into elements),
// customers and addresses, searches orders, lists a customer's addresses and
// changes the state of an order.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ecommerce/ecommerceclient.h"

namespace NECommerce {

class CClientMagento final : public CClientECommerce {
 public:
  explicit CClientMagento(IHostObject* pHost);
  ~CClientMagento() override;

  // Types 1 (orders), 2 (customers) and 4 (addresses); needs "ITEM_ID".
  bool bLitXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  // Orders only; each criterion is one complex filter (column, operator, value).
  bool bRechercheXXX(CHostVariant* pOut, std::uint32_t nType, const TECommerceCriteria& criteria,
                     TECommerceParams& params) override;
  // The addresses (4) of the customer (2) "ITEM_ID"; the criteria are not used.
  bool bFilterByIDXXX(CHostVariant* pOut, std::uint32_t nType, std::uint32_t nOwnerType,
                      const TECommerceCriteria& criteria, TECommerceParams& params) override;
  // "CANCEL", "HOLD", "UNHOLD" (any case), else a comment with that status:
  // the comment text is the "BODY" parameter, kECParamNotify asks Magento to
  // tell the customer. pOut becomes the shop's boolean.
  bool bChangeEtatCmd(CHostVariant* pOut, const char* pszOrderId, const char* pszNewState,
                      TECommerceParams& params) override;
  const char* pszGetName() override { return "Magento"; }
  // The base rule, then the SOAP address: "<address>/api/v2_soap/" for a
  // plain shop address, the address itself when it holds "/api/v2_soap/",
  // unchanged when it holds "/api/rest/".
  void vSetURL(const char* pszUrl) override;

  std::string sSoapUrl() const;

  // One placeholder of a template; values are escaped unless bMarkup.
  struct SPlaceholder {
    std::string_view svName;
    std::string sValue;
    bool bMarkup = false;
  };
  // The template with every placeholder replaced in one pass (a value is
  // never searched for placeholders again). Empty, with the error set, when
  // the template is missing or a value holds control characters.
  std::string BuildRequest(std::uint32_t nTemplate, const std::vector<SPlaceholder>& placeholders);

  // Handlers get the answer as sent (UTF-8) and fill err when they fail.
  using TAnswerHandler = std::function<bool(const std::string& sAnswerUtf8, SECommerceError& err)>;

 private:
  bool bLogin(std::string& sSessionId);
  void EndSession(const std::string& sSessionId);
  bool __bExecuteSOAP(const char* pszAction, const std::string& sRequest, const TAnswerHandler& handler);
  // Login, the request (with {{SESSIONID}} added), endSession.
  bool _bInSession(const char* pszAction, std::uint32_t nTemplate, std::vector<SPlaceholder> placeholders,
                   const TAnswerHandler& handler);
  // The identifier parameter as text; bInteger: digits only (int-typed calls).
  bool _bItemId(const TECommerceParams& params, bool bInteger, std::string& sId);
  bool _bListHandler(const std::string& sAnswer, std::string_view svIdElement, std::uint32_t dwError,
                     bool bIdsOnly, CHostVariant* pOut, SECommerceError& err);

  std::u16string m_wsSoapUrl;
  std::size_t m_nMaxBytes = std::size_t(64) << 20;
};

}  // namespace NECommerce
