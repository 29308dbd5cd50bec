#include "minimalhost.h"

#include <dlfcn.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace minimal {
namespace {

const SModuleResources* g_pResources = nullptr;  // the module's string table

// Replaces %1 and %2 (and their printf forms such as %1!d!) with the values.
std::string sFill(std::uint32_t nNumber, const std::string& s1, const std::string& s2) {
  const char* pszPattern = g_pResources ? g_pResources->pfnLoadString(nNumber) : nullptr;
  if (!pszPattern) return "message " + std::to_string(nNumber) + " " + s1 + " " + s2;
  std::string sOut;
  for (const char* p = pszPattern; *p; ++p) {
    if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
      sOut += p[1] == '1' ? s1 : s2;
      ++p;
      if (p[1] == '!') {
        const char* pEnd = std::strchr(p + 2, '!');
        if (pEnd) p = pEnd;
      }
    } else {
      sOut += *p;
    }
  }
  return sOut;
}

void FormatMessage(std::string* pOut, std::uint32_t nNumber, const CHostVariant* pV1,
                   const CHostVariant* pV2) {
  *pOut = sFill(nNumber, pV1 ? pV1->sText() : "", pV2 ? pV2->sText() : "");
}

void FormatMessageText(std::string* pOut, std::uint32_t nNumber, const char* psz1, const char* psz2) {
  *pOut = sFill(nNumber, psz1 ? psz1 : "", psz2 ? psz2 : "");
}

}  // namespace

// guide: formatters
void CHostServices::vSetupMessageFormatters(SMessageFormatterSetup* pSetup) {
  g_pResources = pSetup->hInstance;
  pSetup->pfnFormat = &FormatMessage;
  pSetup->pfnFormatText = &FormatMessageText;
}
// guide: end

const SModuleResources* CHostServices::hResourceInstance(std::uint32_t, std::uint32_t) {
  return g_pResources;
}

// Kind 35 is the module's own web service client (asked for by the Google
// Translate client); this host makes no other objects.
void* CHostServices::pCreateObject(std::uint32_t nKind, void* pHostObject, CHostVariant* pParam) {
  if (nKind != kHostKindWebServiceClient || !m_pModule) return nullptr;
  return m_pModule->pCreateObject(nKind, static_cast<IHostObject*>(pHostObject),
                                  reinterpret_cast<std::uint64_t>(pParam));
}

IFormula* CHostServices::pCompileFormula(const char*, CHostVariant* pError) {
  if (pError) pError->SetError(1, "this host has no formula engine");
  return nullptr;
}

std::uint32_t CHostObject::dwGetSetting(const char* pszKey) {
  const char* psz = std::getenv(pszKey);
  std::uint32_t n = 0;
  if (psz) std::from_chars(psz, psz + std::strlen(psz), n);
  return n;
}

void CHostObject::vGetSettingText(std::string* pOut, const char* pszKey) {
  const char* psz = std::getenv(pszKey);
  pOut->assign(psz ? psz : "");
}

// guide: load
bool CModule::bLoad(const std::string& sPath, IHostServices* pHost, std::string& sError) {
  // RTLD_NODELETE: the module's worker threads may still run its code after
  // the last release, so the code stays mapped until the process ends.
  m_hLibrary = dlopen(sPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!m_hLibrary) return sError = dlerror(), false;
  auto pfnInit = reinterpret_cast<PFN_INIT_MODULE>(dlsym(m_hLibrary, "pInitModule"));
  if (!pfnInit) return sError = sPath + " has no pInitModule", false;

  SModuleStatus status{};
  status.dwSize = sizeof status;
  status.dwHostVersion = 11;                        // at least kMinimumHostVersion
  status.dwRequiredModuleVersion = kModuleVersion;  // the headers' version
  m_pModule = pfnInit(pHost, &status);              // one reference for us
  if (!m_pModule) return sError = "pInitModule returned no module object", false;
  if (status.dwErrorCode != 0) {  // for example "Version du module trop ancienne"
    status.szMessage[sizeof status.szMessage - 1] = '\0';
    sError = sUtf8(status.szMessage);
    Unload();
    return false;
  }
  return true;
}
// guide: end

void CModule::Unload() {
  if (m_pModule) m_pModule->nRelease();
  m_pModule = nullptr;
  if (m_hLibrary) dlclose(m_hLibrary);
  m_hLibrary = nullptr;
}

std::string sUtf8(const std::string& sAnsi) {
  // Windows-1252 0x80 to 0x9F; 0 where the code page has no character.
  static const char16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string s;
  for (unsigned char c : sAnsi) {
    char32_t u = c >= 0x80 && c < 0xA0 ? k80[c - 0x80] : c;
    if (u == 0) u = '?';
    if (u < 0x80) {
      s += static_cast<char>(u);
    } else if (u < 0x800) {
      s += static_cast<char>(0xC0 | (u >> 6));
      s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      s += static_cast<char>(0xE0 | (u >> 12));
      s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return s;
}

}  // namespace minimal
