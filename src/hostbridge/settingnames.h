// Every setting the module reads, in one list: the host object answers them by
// key (IHostObject::dwGetSetting for numbers, vGetSettingText for texts), and a
// few come from the process environment.
//
// To add a setting, add one line to WS_SETTINGS (alphabetical order):
//   X(Identifier, "NAME", Form, "default", "one-line meaning")
// Form is Number, Text or Environment; the default is the text a host
// developer reads ("" when unset means off or empty). Read it in code as
// NSettings::kIdentifier, never as a literal; then regenerate the host guide's
// table with `cmake --build build-test --target update-docs`. The docs tests
// fail when the guide's table differs from this list, when a setting literal in
// src/ is missing here, or when a line here is read nowhere.
//
// A name with <...> parts is a pattern: the code reads svPrefix(kIdentifier)
// followed by the parts it names.
#pragma once
#include <string_view>

// clang-format off
#define WS_SETTINGS(X) \
  X(ClientWebServiceLog, "CLIENTWEBSERVICE_LOG", Text, "", "socket trace of the web service client: a folder (file LOG_WS....txt in it) or a file path; unset: no trace") \
  X(EbicsBankKey, "EBICS_BANKKEY_<X002|E002>_<HostID>", Text, "", "hash of the bank's key as printed on its letter (hex; blanks and colons ignored); HPB refuses a key whose hash differs") \
  X(EbicsCaFile, "EBICS_CAFILE", Text, "", "PEM file of extra CA certificates trusted for the bank's server, besides the system bundle (falls back to WEBSERVICE_CAFILE)") \
  X(EbicsMaxOrderData, "EBICS_MAX_ORDER_DATA", Number, "1073741824", "largest order data, in bytes, that a download may inflate to") \
  X(EbicsPkcs12Password, "EBICS_PKCS12_PASSWORD", Text, "", "password of the subscriber's PKCS#12 key files") \
  X(EbicsTimeout, "EBICS_TIMEOUT", Number, "30", "seconds to wait for the bank's answer to each request") \
  X(GoogleCacheMaxAge, "GOOGLE_CACHE_MAX_AGE", Number, "3600", "seconds a Maps answer or a remembered translation stays usable; 0: no age limit") \
  X(GoogleCacheMaxEntries, "GOOGLE_CACHE_MAX_ENTRIES", Number, "1000", "entries of the Maps answer cache and of the translation memory, per client; 0 keeps nothing") \
  X(GoogleBuiltInApiKey, "GOOGLE_BUILTIN_APIKEY", Text, "", "the built-in Google API key (52 characters of base64) used for the key type APIKEY with the value IPKELD") \
  X(GoogleMapsUrl, "GOOGLE_MAPS_URL", Text, "https://maps.googleapis.com/", "base address of the Directions service") \
  X(GoogleTranslateUrl, "GOOGLE_TRANSLATE_URL", Text, "https://translation.googleapis.com/", "base address of the Translation service") \
  X(MagentoCaFile, "MAGENTO_CAFILE", Text, "", "PEM file of extra CA certificates trusted for the Magento shop, besides the system bundle") \
  X(MagentoLog, "MAGENTO_LOG", Text, "", "request and response log of the Magento connector (API key and session masked); unset: no log") \
  X(MagentoTimeout, "MAGENTO_TIMEOUT", Number, "30", "seconds to wait for the Magento shop's answer") \
  X(PrestashopCaFile, "PRESTASHOP_CAFILE", Text, "", "PEM file of extra CA certificates trusted for the shop, besides the system bundle; server certificates are always checked") \
  X(PrestashopLog, "PRESTASHOP_LOG", Text, "", "request and response log of the PrestaShop connector (credentials masked); unset: no log") \
  X(PrestashopMaxBytes, "PRESTASHOP_MAX_BYTES", Number, "67108864", "largest shop answer read and largest image uploaded, in bytes") \
  X(PrestashopTimeout, "PRESTASHOP_TIMEOUT", Number, "30", "seconds to wait for the shop's answer") \
  X(WebServiceCaFile, "WEBSERVICE_CAFILE", Text, "", "PEM file of extra CA certificates trusted for every TLS peer, besides the system bundle (also read from the environment)") \
  X(WebServiceClientCert, "WEBSERVICE_CLIENTCERT", Text, "", "PKCS#12 or PEM file (certificate with its key) the web service client offers when a server asks for a client certificate") \
  X(WebServiceClientCertPassword, "WEBSERVICE_CLIENTCERT_PASSWORD", Text, "", "password of WEBSERVICE_CLIENTCERT's key") \
  X(WebServiceCertStore, "WEBSERVICE_CERTSTORE", Text, "~/.config/webservice/certs", "folder of PEM certificates with their keys, found by SHA-1 thumbprint (also read from the environment)") \
  X(WebServiceTimeout, "WEBSERVICE_TIMEOUT", Number, "10", "minutes the web service client waits for each send and receive") \
  X(WebServiceTimeoutSeconds, "WEBSERVICE_TIMEOUT_SECONDS", Number, "", "seconds the web service client waits to connect and for each read or write; finer than WEBSERVICE_TIMEOUT, which it overrides") \
  X(WebServiceTlsMin, "WEBSERVICE_TLS_MIN", Text, "1.2", "lowest TLS version the web service client accepts: 1.2 or 1.3; 1.1 and 1.0 only for a legacy server")
// clang-format on

namespace NSettings {

enum class EForm { Number, Text, Environment };

struct SSetting {
  const char* pszId;  // the identifier after k, as in NSettings::kEbicsTimeout
  const char* pszName;
  EForm eForm;
  const char* pszDefault;
  const char* pszMeaning;
};

#define WS_SETTING_NAME(id, name, form, def, meaning) inline constexpr const char* k##id = name;
WS_SETTINGS(WS_SETTING_NAME)
#undef WS_SETTING_NAME

#define WS_SETTING_ROW(id, name, form, def, meaning) SSetting{#id, name, EForm::form, def, meaning},
inline constexpr SSetting kAll[] = {WS_SETTINGS(WS_SETTING_ROW)};
#undef WS_SETTING_ROW

// The fixed part of a pattern name (before the first '<'); the whole name otherwise.
constexpr std::string_view svPrefix(std::string_view sName) { return sName.substr(0, sName.find('<')); }

}  // namespace NSettings
