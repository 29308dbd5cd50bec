/*
 * Implements the module object's non-trivial slots. These are the file-name test the host uses to
 * recognise the library, the plain reference count that deletes the object at zero, and seeding of
 * request ids from the host's context.
 */
#include "module/module.h"

#include <string_view>

#include "foundation/requestid.h"
#include "foundation/textutil.h"

namespace NModule {
namespace {

inline constexpr std::uint32_t kModuleForCode = 23;

bool bIsModuleStem(std::string_view s) {
  return NText::CompareText(s, "WEBSERVICE", NText::kCompareIgnoreCaseAndAccents) == 0;
}

}  // namespace

// pszPath must not be null. Only the last extension is removed: "/opt/libWebService.so" gives
// "libWebService", which matches once the prefix is dropped, but "libwebservice.so.1" leaves
// "libwebservice.so" and fails.
bool bIsModuleFileName(const char* pszPath) {
  std::string_view s = pszPath;
  std::size_t nSep = s.find_last_of("/\\");
  if (nSep != std::string_view::npos) s.remove_prefix(nSep + 1);
  std::size_t nDot = s.rfind('.');
  if (nDot != std::string_view::npos) s = s.substr(0, nDot);
  // Linux libraries usually carry a "lib" prefix; ours is built without one,
  // but a host that follows the convention still finds it.
  return bIsModuleStem(s) || (s.starts_with("lib") && bIsModuleStem(s.substr(3)));
}

std::uint32_t CModule::nRelease() {
  // The count starts at 1, the creator's reference; no member is touched after delete this.
  if (--m_nRefCount == 0) {
    delete this;
    return 0;
  }
  return m_nRefCount;
}

void CModule::vInitRequestIds() {
  if (!m_pHostServices) return;
  IHostContext* pContext = m_pHostServices->pGetCurrentContext();
  if (!pContext) return;
  NRequestId::SetSeed(pContext->dwRequestIdSeed());
  pContext->Release();
}

bool CModule::bSlot18(CHostVariant* pVariant) {
  if (pVariant) pVariant->Clear();
  return true;
}

bool CModule::bIsModuleFor(std::uint32_t nCode, const char* pszPath) {
  if (nCode == kModuleForCode) return true;
  return pszPath && bIsModuleFileName(pszPath);
}

}  // namespace NModule
