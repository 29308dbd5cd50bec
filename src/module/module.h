// The module object as the host sees it: reference counting and the slots the
// module answers trivially. The factory lives in CModuleWebService.
#pragma once
#include <cstdint>

#include "webservice/module.h"

namespace NModule {

// True when the file name of pszPath (after the last "/" or "\", without its
// extension and an optional "lib" prefix) is "WEBSERVICE", ignoring case and
// accents.
bool bIsModuleFileName(const char* pszPath);

// Used from the host's thread only: the count is a plain counter.
class CModule : public InterfModule {
 public:
  explicit CModule(IHostServices* pHostServices) : m_pHostServices(pHostServices) {}
  CModule(const CModule&) = delete;
  CModule& operator=(const CModule&) = delete;

  std::uint32_t nAddRef() override { return ++m_nRefCount; }
  std::uint32_t nRelease() override;
  std::uint32_t nSlot2() override { return 4; }
  bool bSlot3() override { return true; }
  bool bSlot4() override { return true; }
  const char* pszGetModuleName() override { return "WEBSERVICE"; }
  std::uint32_t nSlot7() override { return 0; }
  // Seeds the request-id generator from the host's current context.
  void vInitRequestIds() override;
  bool bSlot9() override { return true; }
  std::uint32_t nSlot10() override { return 0; }
  bool bSlot11() override { return false; }
  std::uint32_t nSlot12() override { return 0; }
  std::uint32_t nSlot13(void* pArg, void** ppOut) override { return nClearOut(pArg, ppOut); }
  std::uint32_t nSlot14(void* pArg, void** ppOut) override { return nClearOut(pArg, ppOut); }
  std::uint32_t nSlot15(void* pArg, void** ppOut) override { return nClearOut(pArg, ppOut); }
  bool bSlot16() override { return false; }
  bool bSlot18(CHostVariant* pVariant) override;
  // No element type of the host has a creator in this module.
  void* pCreateForElement(std::uint32_t, void*) override { return nullptr; }
  void vSlot20() override {}
  void vSlot21() override {}
  void vSlot22() override {}
  bool bIsModuleFor(std::uint32_t nCode, const char* pszPath) override;
  ~CModule() override = default;
  void* pSlot25() override { return nullptr; }
  void* pSlot26() override { return nullptr; }
  void* pSlot27() override { return nullptr; }
  void* pSlot28() override { return nullptr; }
  void* pSlot29() override { return nullptr; }
  void* pSlot30() override { return nullptr; }
  void* pSlot31() override { return nullptr; }
  void* pSlot32() override { return nullptr; }
  void* pSlot33() override { return nullptr; }
  void* pSlot34() override { return nullptr; }
  void* pSlot35() override { return nullptr; }
  bool bSlot36() override { return false; }

  IHostServices* pHostServices() const { return m_pHostServices; }

 private:
  static std::uint32_t nClearOut(void*, void** ppOut) {
    if (ppOut) *ppOut = nullptr;
    return 0;
  }

  std::uint32_t m_nRefCount = 1;
  IHostServices* m_pHostServices;  // not counted: the host outlives the module
};

}  // namespace NModule
