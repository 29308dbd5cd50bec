// What the factory makes for a kind and its parameter, decided apart from the
// construction so that the rules can be checked without the client classes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "hostbridge/httpmethods.h"
#include "webservice/hostvariant.h"

namespace NModule {

// The concrete client classes the factory can make.
enum class EClientClass : std::uint32_t {
  kWSRest,      // NWebService::CClientWSRest
  kWSSoap,      // NWebService::CClientWSSoap
  kGoogleApi,   // NGoogleApi::CGoogleApi
  kMagento,     // NECommerce::CClientMagento
  kPrestashop,  // NECommerce::CClientPrestashop
  kEbics,       // CEBICS
  kCount
};

// Kind 35: the class, the default method (kMethodNotSet leaves the client's
// own) and the secure-transport flag (set only when the parameter was text).
struct SFactoryDecision {
  EClientClass eClass = EClientClass::kWSRest;
  std::uint32_t nMethod = NHostBridge::kMethodNotSet;
  std::optional<bool> oSecure;
};

// pVariant may be null. A text that parses as a number converts the variant
// in place to that number, as the host expects of a numeric read.
SFactoryDecision DecideWebServiceKind(CHostVariant* pVariant);

inline constexpr std::uint64_t kParamSoap = 16007;
inline constexpr std::uint64_t kParamRestPost = 16006;

// Kind 64: the parameter text "type;value" split into its fields.
struct SGoogleKeyRequest {
  std::string sKeyType;         // field 0
  std::string sKey;             // field 1, the cache key
  bool bUseBuiltInKey = false;  // "APIKEY;IPKELD", compared with case
  bool bApiKey = false;         // field 0 is "APIKEY" without regard to case
};
SGoogleKeyRequest SplitGoogleParam(const char* pszParam);

// Kind 70: 1 Magento, 2 PrestaShop, anything else nothing.
std::optional<EClientClass> DecideECommerceKind(std::uint64_t nParam);

// The operating-system test of kind 70; every Linux system passes it.
bool bECommerceSystemSupported();

}  // namespace NModule
