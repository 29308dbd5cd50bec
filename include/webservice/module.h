// The module object's interface and the library's one export.
#pragma once
#include <cstdint>

#include "webservice/hostinterfaces.h"
#include "webservice/hostvariant.h"
#include "webservice/statusrecord.h"

// Object kinds of the factory (pCreateObject).
inline constexpr std::uint32_t kKindWebServiceClient = 35;  // IClientWebService; parameter: CHostVariant*
inline constexpr std::uint32_t kKindGoogleApi = 64;         // IGoogleApi; parameter: "type;value" text
inline constexpr std::uint32_t kKindECommerce = 70;         // IClientWebSrvECommerce; 1 Magento, 2 PrestaShop
inline constexpr std::uint32_t kKindEbics = 73;             // IEBICS; parameter unused

// Virtual operations in slot order. Slots the module answers trivially keep
// placeholder names after their slot numbers.
class InterfModule {
 public:
  virtual std::uint32_t nAddRef() = 0;                         // 0
  virtual std::uint32_t nRelease() = 0;                        // 1
  virtual std::uint32_t nSlot2() = 0;                          // 2: returns 4
  virtual bool bSlot3() = 0;                                   // 3
  virtual bool bSlot4() = 0;                                   // 4
  virtual const char* pszGetModuleName() = 0;                  // 5: "WEBSERVICE"
  // 6: the factory. Returns the client with one reference for the caller, or null.
  virtual void* pCreateObject(std::uint32_t nKind, IHostObject* pHost, std::uint64_t nParam) = 0;
  virtual std::uint32_t nSlot7() = 0;                          // 7
  virtual void vInitRequestIds() = 0;                          // 8
  virtual bool bSlot9() = 0;                                   // 9
  virtual std::uint32_t nSlot10() = 0;                         // 10
  virtual bool bSlot11() = 0;                                  // 11
  virtual std::uint32_t nSlot12() = 0;                         // 12
  virtual std::uint32_t nSlot13(void* pArg, void** ppOut) = 0;  // 13
  virtual std::uint32_t nSlot14(void* pArg, void** ppOut) = 0;  // 14
  virtual std::uint32_t nSlot15(void* pArg, void** ppOut) = 0;  // 15
  virtual bool bSlot16() = 0;                                  // 16
  virtual bool bSupportsKind(std::uint32_t nKind) = 0;         // 17
  virtual bool bSlot18(CHostVariant* pVariant) = 0;            // 18: empties the variant
  virtual void* pCreateForElement(std::uint32_t nTypeCode, void* pElement) = 0;  // 19
  virtual void vSlot20() = 0;                                  // 20
  virtual void vSlot21() = 0;                                  // 21
  virtual void vSlot22() = 0;                                  // 22
  virtual bool bIsModuleFor(std::uint32_t nCode, const char* pszPath) = 0;  // 23
  virtual ~InterfModule() = default;                           // 24
  virtual void* pSlot25() = 0;                                 // 25 to 35: creators used by slot 19
  virtual void* pSlot26() = 0;
  virtual void* pSlot27() = 0;
  virtual void* pSlot28() = 0;
  virtual void* pSlot29() = 0;
  virtual void* pSlot30() = 0;
  virtual void* pSlot31() = 0;
  virtual void* pSlot32() = 0;
  virtual void* pSlot33() = 0;
  virtual void* pSlot34() = 0;
  virtual void* pSlot35() = 0;
  virtual bool bSlot36() = 0;                                  // 36
};

extern "C" {
// Builds the module object with one reference for the caller. Version
// failures are reported only through the status record (which may be null).
InterfModule* pInitModule(IHostServices* pHostServices, SModuleStatus* pStatus);
using PFN_INIT_MODULE = InterfModule* (*)(IHostServices*, SModuleStatus*);
}
