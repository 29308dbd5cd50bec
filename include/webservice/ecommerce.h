// The e-commerce connector handed to the host by the factory (kind 70:
// parameter 1 Magento, 2 PrestaShop). Texts are in the host's ANSI code page.
// Every b... operation returns true on success; on failure it returns false
// and leaves the reason in the last error (slots 3 and 4).
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "webservice/hostvariant.h"

// The connector's error record: code and message; code 0 means no error.
struct SECommerceError {
  std::uint32_t dwCode = 0;
  std::string sMessage;
};

// Operation parameters, by key.
using TECommerceParams = std::map<std::int32_t, CHostVariant>;
inline constexpr std::int32_t kECParamIdsOnly = 1;          // true (default): identifiers only
inline constexpr std::int32_t kECParamItemId = 2;           // "ITEM_ID"
inline constexpr std::int32_t kECParamParentId = 3;         // "PARENT_ID" (images)
inline constexpr std::int32_t kECParamSubItemId = 6;        // "SUBITEM_ID"
inline constexpr std::int32_t kECParamBody = 7;             // "BODY": the document to write
inline constexpr std::int32_t kECParamJson = 8;             // answers in JSON when true
inline constexpr std::int32_t kECParamSynopsis = 9;         // present: blank document is the synopsis
inline constexpr std::int32_t kECParamPriceTax = 10;        // price with tax
inline constexpr std::int32_t kECParamPriceEcotax = 11;     // price with eco-tax
inline constexpr std::int32_t kECParamPriceReduction = 12;  // price with reduction
inline constexpr std::int32_t kECParamRawQuery = 13;        // list of raw query texts
inline constexpr std::int32_t kECParamNotify = 14;          // order comment: tell the customer (Magento)

// Connector settings, by key.
inline constexpr std::int32_t kECSettingUser = 0;    // Magento API user
inline constexpr std::int32_t kECSettingApiKey = 1;  // PrestaShop web service key, Magento API key

// One search criterion; the PrestaShop connector ignores the operator.
struct SECommerceCriterion {
  std::string sColumn;
  std::string sOperator;
  std::string sValue;
};
using TECommerceCriteria = std::vector<SECommerceCriterion>;

// What bInitHttpConfig prepares for each exchange. Server certificates are
// checked; a shop with a private authority names its CA file.
struct SECommerceHttpConfig {
  bool bValidateCertificates = true;
  std::string sCaFile;  // trusted besides the system bundle
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

// Resource types (the host's numbers); Magento handles 1, 2 and 4 only.
inline constexpr std::uint32_t kECTypeOrders = 1;
inline constexpr std::uint32_t kECTypeCustomers = 2;
inline constexpr std::uint32_t kECTypeProducts = 8;
inline constexpr std::uint32_t kECTypeProductImages = 9;
inline constexpr std::uint32_t kECTypeCategoryImages = 23;

class IClientWebSrvECommerce {
 public:
  virtual std::uint32_t nAddRef() = 0;                                         // 0: atomic
  virtual std::uint32_t nRelease() = 0;                                        // 1: destroys at 0
  virtual std::uint32_t nGetVersion() = 0;                                     // 2: returns 3
  virtual const SECommerceError& pGetLastError() = 0;                          // 3
  virtual void GetLastError(SECommerceError* pOut) = 0;                        // 4
  virtual void vSlot5() = 0;                                                   // 5: reserved
  virtual void SetURL(const CHostVariant* pUrl) = 0;                           // 6
  virtual void SetURL(const std::string& sUrl) = 0;                            // 7
  virtual void SetURL(const char* pszUrl) = 0;                                 // 8
  virtual void SetSetting(std::int32_t nKey, const CHostVariant* pValue) = 0;  // 9
  virtual void SetSetting(std::int32_t nKey, const std::string& sValue) = 0;   // 10
  virtual void SetSetting(std::int32_t nKey, const char* pszValue) = 0;        // 11: null is ""
  // 12: one resource; needs "ITEM_ID".
  virtual bool bLitXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) = 0;
  // 13: a list of identifiers (or of records when key 1 is false).
  virtual bool bRechercheXXX(CHostVariant* pOut, std::uint32_t nType, const TECommerceCriteria& criteria,
                             TECommerceParams& params) = 0;
  virtual bool bCreerXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) = 0;      // 14
  virtual bool bModifierXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) = 0;   // 15
  virtual bool bSupprimerXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) = 0;  // 16
  // 17: the resources of nType belonging to the nOwnerType resource "ITEM_ID".
  virtual bool bFilterByIDXXX(CHostVariant* pOut, std::uint32_t nType, std::uint32_t nOwnerType,
                              const TECommerceCriteria& criteria, TECommerceParams& params) = 0;
  virtual bool bChangeEtatCmd(CHostVariant* pOut, const char* pszOrderId, const char* pszNewState,
                              TECommerceParams& params) = 0;  // 18 (Magento)
  virtual bool bInitCreateXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) = 0;  // 19
  virtual ~IClientWebSrvECommerce() = default;                                                         // 20
  virtual const char* pszGetName() = 0;                             // 21: "Prestashop" or "Magento"
  virtual bool bInitHttpConfig(SECommerceHttpConfig* pConfig) = 0;  // 22
  virtual void vSetURL(const char* pszUrl) = 0;                     // 23
};
