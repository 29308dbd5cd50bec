/*
 * Turns the factory's raw parameters into a client class and its settings, without touching any
 * client code.
 */
#include "module/factorydecision.h"

#include <string_view>

namespace NModule {
namespace {

// Field n of a text split at ";"; missing fields are empty.
std::string sField(std::string_view s, std::size_t n) {
  // Skips n separators. For "GET;HTTPS", field 1 is "HTTPS" and field 2 is empty because there is
  // no second separator.
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t nPos = s.find(';');
    if (nPos == std::string_view::npos) return {};
    s.remove_prefix(nPos + 1);
  }
  return std::string(s.substr(0, s.find(';')));
}

SFactoryDecision DecideFromText(const std::string& sText) {
  SFactoryDecision d;
  std::string sKind = sField(sText, 0);
  // Any first field other than SOAP (ignoring case) stays REST and names the method. For example,
  // "POST;HTTPS" gives REST, POST and secure.
  if (NHostBridge::bEqualsAsciiNoCase(sKind, "SOAP")) {
    d.eClass = EClientClass::kWSSoap;
  } else {
    d.nMethod = NHostBridge::nMethodCode(sKind);
  }
  // On the text path oSecure always gets a value, false when field 1 is missing.
  d.oSecure = NHostBridge::bEqualsAsciiNoCase(sField(sText, 1), "HTTPS");
  return d;
}

}  // namespace

SFactoryDecision DecideWebServiceKind(CHostVariant* pVariant) {
  SFactoryDecision d;
  if (!pVariant || pVariant->bIsEmpty()) return d;
  std::uint64_t n = 0;
  // The numeric read comes first; numbers other than the two constants keep the defaults.
  if (pVariant->bGetUInt64(n)) {
    if (n == kParamSoap) d.eClass = EClientClass::kWSSoap;
    if (n == kParamRestPost) d.nMethod = NHostBridge::nMethodCode("POST");
    return d;
  }
  std::string sText;
  if (pVariant->bGetText(sText)) return DecideFromText(sText);
  return d;
}

SGoogleKeyRequest SplitGoogleParam(const char* pszParam) {
  SGoogleKeyRequest r;
  std::string_view s = pszParam ? pszParam : "";
  r.sKeyType = sField(s, 0);
  r.sKey = sField(s, 1);
  // This test needs "APIKEY" in exact case, so "apikey;IPKELD" sets bApiKey but keeps the key text
  // as given.
  r.bUseBuiltInKey = r.sKeyType == "APIKEY" && r.sKey == "IPKELD";
  r.bApiKey = NHostBridge::bEqualsAsciiNoCase(r.sKeyType, "APIKEY");
  return r;
}

std::optional<EClientClass> DecideECommerceKind(std::uint64_t nParam) {
  if (nParam == 1) return EClientClass::kMagento;
  if (nParam == 2) return EClientClass::kPrestashop;
  return std::nullopt;
}

bool bECommerceSystemSupported() { return true; }

}  // namespace NModule
