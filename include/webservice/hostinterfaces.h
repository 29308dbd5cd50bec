// The host side of the boundary, reduced to the operations the module calls.
// The host implements these classes; the module only calls them. Each
// operation notes the host slot it stands for.
#pragma once
#include <cstdint>
#include <string>

#include "webservice/hostvariant.h"

class IHostObject;

// Regional settings of the host (date and time pictures for log lines).
class IRegionalSettings {
 public:
  virtual void Release() = 0;                          // slot 7
  virtual const char* pszDateFormat() = 0;             // slot 16; null: the locale's short date
  virtual const char* pszTimeFormat() = 0;             // slot 17 (argument 1)
  virtual std::uint32_t dwLocaleId() = 0;              // slot 21

 protected:
  virtual ~IRegionalSettings() = default;
};

// The host's current context object.
class IHostContext {
 public:
  virtual void Release() = 0;                          // slot 1
  virtual std::uint32_t dwRequestIdSeed() = 0;         // slot 4
  virtual IRegionalSettings* pGetRegionalSettings() = 0;  // slot 47; null when none, else one reference

 protected:
  virtual ~IHostContext() = default;
};

// Message formatters the host hands out at registration: they fill `out` with
// the text of string-table message `number`, inserting up to two values
// (%1, %2, %1!d!, %2!I64u!, %1!x!...). Values may be null.
using PFN_FORMAT_MESSAGE = void (*)(std::string* out, std::uint32_t number, const CHostVariant* v1,
                                    const CHostVariant* v2);
using PFN_FORMAT_MESSAGE_TEXT = void (*)(std::string* out, std::uint32_t number, const char* v1, const char* v2);

// The module's resources as the host reaches them (the "instance handle").
struct SModuleResources {
  // The string-table text in the host's ANSI code page, or null when the
  // number is unknown. The pointer stays valid while the module is loaded.
  const char* (*pfnLoadString)(std::uint32_t number);
};

// Record filled by the host's registration of message formatters.
struct SMessageFormatterSetup {
  std::uint32_t dwSize = 32;
  std::uint32_t dwZero = 0;
  PFN_FORMAT_MESSAGE pfnFormat = nullptr;
  PFN_FORMAT_MESSAGE_TEXT pfnFormatText = nullptr;
  const SModuleResources* hInstance = nullptr;
};
static_assert(sizeof(SMessageFormatterSetup) == 32);

// A compiled formula of the host's formula engine.
class IFormula {
 public:
  virtual void Release() = 0;
  // Evaluates over named values (name=value pairs separated by NULs, ending
  // with an empty name). The result is a value or an error-form variant.
  virtual bool bEvaluate(const char* pszNamedValues, CHostVariant* pResult) = 0;

 protected:
  virtual ~IFormula() = default;
};

// Services the host application offers the module.
class IHostServices {
 public:
  virtual void vAttachNotify() = 0;                                   // slot 100
  virtual bool bResourcesKnown(const SModuleResources* hInstance) = 0;  // slot 107
  virtual std::uint32_t dwHostFlags() = 0;                           // slot 84; bit 12: "QUIRN" -> "KELD Builder"
  virtual void vSetupMessageFormatters(SMessageFormatterSetup* pSetup) = 0;  // slot 93
  virtual const SModuleResources* hResourceInstance(std::uint32_t number, std::uint32_t flags) = 0;  // slot 98
  virtual void vSecondNotify() = 0;                                  // slot 32
  virtual void vGetNameAndVersion(std::string* pOut) = 0;            // slot 26
  virtual IHostContext* pGetCurrentContext() = 0;                    // slot 74; one reference for the caller
  virtual void* pCreateObject(std::uint32_t kind, void* pHostObjectOrContext, CHostVariant* pParam) = 0;  // slot 57
  virtual std::uint16_t nRequestCounter() = 0;                       // slot 53
  virtual std::uint32_t nCurrentLanguage() = 0;                      // current language
  // Compiles a formula; null with an error-form variant on failure.
  virtual IFormula* pCompileFormula(const char* pszText, CHostVariant* pError) = 0;
  // Opens a URL in the user's browser (the shell object).
  virtual bool bOpenUrl(const char* pszUrl) = 0;
  // Progress of long work, such as the segments of an EBICS transfer: nDone
  // of nTotal steps of pszTask. Hosts that show nothing keep this default.
  virtual void vReportProgress(const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal) {
    (void)pszTask, (void)nDone, (void)nTotal;
  }

 protected:
  virtual ~IHostServices() = default;
};

// The host object every client keeps.
class IHostObject {
 public:
  virtual std::uint32_t nAddRef() = 0;                               // slot 0
  virtual std::uint32_t nRelease() = 0;                              // slot 1
  virtual IHostServices* pGetHostServices() = 0;                     // slot 14
  virtual std::uint32_t nGetLanguage() = 0;                          // slot 65
  virtual std::uint32_t dwGetSetting(const char* pszKey) = 0;        // slot 116; 0 when unset
  virtual void vGetSettingText(std::string* pOut, const char* pszKey) = 0;  // slot 173; empty when unset

 protected:
  virtual ~IHostObject() = default;
};

// Object kinds the host services can create (slot 57).
inline constexpr std::uint32_t kHostKindWebServiceClient = 35;
inline constexpr std::uint32_t kHostKindTokenStore = 40;
inline constexpr std::uint32_t kHostKindRegionalSettings = 47;
inline constexpr std::uint32_t kHostKindProtectedSettings = 66;
