/*
 * Implements the services a loaded module calls on its host. Most entries first log a slot number
 * through Record, under m_mutex, then answer from the configuration, the shared settings or the
 * two stores. The token and protected settings stores are counted: the host keeps the reference it
 * created them with and gives each caller of pCreateObject one more. Web service clients come from
 * the module set by SetModule. The URL opener and progress sink are copied under the lock and
 * called outside it.
 */
#include "host/standinhost.h"

#include "foundation/system.h"
#include "host/formulaengine.h"
#include "host/hostcontext.h"
#include "host/hostformatters.h"
#include "host/hostobject.h"
#include "host/urlopener.h"
#include "webservice/module.h"

namespace NHost {
namespace {

// An empty folder gives an empty name, which keeps the store in memory; "/srv/q" and "tokens" give
// "/srv/q/tokens".
std::string sStoreFile(const std::string& sFolder, const char* pszName) {
  return sFolder.empty() ? std::string() : sFolder + "/" + pszName;
}

}  // namespace

CStandInHost::CStandInHost(SStandInHostConfig config)
    : m_config(std::move(config)),
      m_pSettings(std::make_shared<CHostSettings>()),
      m_pProtected(new CProtectedSettingsStore(sStoreFile(m_config.sStoreFolder, "protected-settings"))),
      m_pTokens(new CTokenStore(sStoreFile(m_config.sStoreFolder, "tokens"))) {}

CStandInHost::~CStandInHost() {
  // Only the host's own references go here; stores handed out stay alive until their holders
  // release them.
  m_pProtected->Release();
  m_pTokens->Release();
}

// Trimming happens when the list reaches 8192 entries: the oldest 4096 are erased and the new call
// is added, leaving 4097, so the latest 4096 are always kept.
void CStandInHost::Record(std::uint32_t nSlot) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A long-running host (quirn, a day of orders) keeps only the latest calls.
  if (m_aCalls.size() >= 2 * kMaxRecordedCalls)
    m_aCalls.erase(m_aCalls.begin(), m_aCalls.begin() + static_cast<std::ptrdiff_t>(kMaxRecordedCalls));
  m_aCalls.push_back(nSlot);
}

std::vector<std::uint32_t> CStandInHost::aCalls() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_aCalls;
}

void CStandInHost::ClearCalls() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_aCalls.clear();
}

void CStandInHost::vAttachNotify() { Record(100); }

bool CStandInHost::bResourcesKnown(const SModuleResources*) {
  Record(107);
  return m_config.bResourcesKnown;
}

std::uint32_t CStandInHost::dwHostFlags() {
  Record(84);
  return m_config.dwFlags;
}

void CStandInHost::vSetupMessageFormatters(SMessageFormatterSetup* pSetup) {
  Record(93);
  // A record of another size is left untouched, with no formatter installed.
  if (!pSetup || pSetup->dwSize != sizeof(SMessageFormatterSetup)) return;
  // The resources become process-wide; CModuleLoader clears them again when it unloads the module
  // that set them.
  SetFormatterResources(pSetup->hInstance);
  pSetup->pfnFormat = &FormatMessage;
  pSetup->pfnFormatText = &FormatMessageText;
}

// Only the registered module's resources exist in this host.
const SModuleResources* CStandInHost::hResourceInstance(std::uint32_t number, std::uint32_t) {
  Record(98);
  const SModuleResources* p = pFormatterResources();
  // The resources are returned only when their loader yields a string for that number.
  return p && p->pfnLoadString && p->pfnLoadString(number) ? p : nullptr;
}

void CStandInHost::vSecondNotify() { Record(32); }

void CStandInHost::vGetNameAndVersion(std::string* pOut) {
  Record(26);
  if (pOut) *pOut = m_config.sNameAndVersion;
}

IHostContext* CStandInHost::pGetCurrentContext() {
  Record(74);
  // A configured seed of 0 falls back to the machine's seed.
  std::uint32_t dwSeed = m_config.dwRequestIdSeed ? m_config.dwRequestIdSeed : NSystem::MachineSeed();
  auto* pRegional = new CRegionalSettings("dd/MM/yyyy", "HH:mm:ss", m_config.nLanguage);
  auto* pContext = new CHostContext(dwSeed, pRegional);
  // The creator's reference to the settings is dropped once the context has been given them.
  pRegional->Release();
  return pContext;
}

void* CStandInHost::pCreateObject(std::uint32_t kind, void* pHostObjectOrContext, CHostVariant* pParam) {
  Record(57);
  switch (kind) {
    case kHostKindWebServiceClient:
      return pCreateWebServiceClient(static_cast<IHostObject*>(pHostObjectOrContext), pParam);
    case kHostKindRegionalSettings:
      return static_cast<IRegionalSettings*>(
          new CRegionalSettings("dd/MM/yyyy", "HH:mm:ss", m_config.nLanguage));
    case kHostKindTokenStore:
      m_pTokens->AddRef();
      return static_cast<IHostTokenStore*>(m_pTokens);
    case kHostKindProtectedSettings:
      // The expected key is reread from the settings on each request, so a changed setting counts
      // from the next store handed out.
      m_pProtected->SetExpectedKey(m_pSettings->sGet("QUIRN_PROTECTED_SETTINGS_KEY"));
      m_pProtected->AddRef();
      return static_cast<IProtectedSettingsStore*>(m_pProtected);
    default:
      return nullptr;
  }
}

// Routed to the module's own factory. A client needs a host object to keep,
// so a caller without one gets a fresh one of this host.
void* CStandInHost::pCreateWebServiceClient(IHostObject* pHostObject, CHostVariant* pParam) {
  if (!m_pModule) return nullptr;
  // A fresh host object is made only when the caller gave none, and this host's reference to it is
  // dropped once the factory returns.
  IHostObject* pOwn = pHostObject ? nullptr : pNewHostObject();
  void* p = m_pModule->pCreateObject(kKindWebServiceClient, pHostObject ? pHostObject : pOwn,
                                     reinterpret_cast<std::uint64_t>(pParam));
  if (pOwn) pOwn->nRelease();
  return p;
}

std::uint16_t CStandInHost::nRequestCounter() {
  Record(53);
  // The counter is 16 bits: the first call returns 1, and after 65535 it wraps to 0.
  return ++m_nRequestCounter;
}

std::uint32_t CStandInHost::nCurrentLanguage() {
  Record(kCallCurrentLanguage);
  return m_config.nLanguage;
}

IFormula* CStandInHost::pCompileFormula(const char* pszText, CHostVariant* pError) {
  Record(kCallCompileFormula);
  return NHost::pCompileFormula(pszText, pError);
}

bool CStandInHost::bOpenUrl(const char* pszUrl) {
  Record(kCallOpenUrl);
  std::string sUrl = pszUrl ? pszUrl : "";
  if (!bIsBrowsableUrl(sUrl)) return false;
  std::function<bool(const std::string&)> fn;
  {
    // The callback is copied and called outside the lock, so it may call SetUrlOpener or other
    // recording services without deadlocking on m_mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    fn = m_fnOpenUrl;
  }
  if (fn) return fn(sUrl);
  std::string sCommand = m_pSettings->sGet("QUIRN_BROWSER");
  if (sCommand.empty()) sCommand = sBrowserFromEnvironment();
  return bSpawnUrlOpener(sCommand, sUrl);
}

void CStandInHost::SetUrlOpener(std::function<bool(const std::string&)> fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fnOpenUrl = std::move(fn);
}

void CStandInHost::vReportProgress(const char* pszTask, std::uint64_t nDone, std::uint64_t nTotal) {
  FnProgress fn;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    fn = m_fnProgress;
  }
  // A null task reaches the sink as an empty text.
  if (fn) fn(pszTask ? pszTask : "", nDone, nTotal);
}

void CStandInHost::SetProgressSink(FnProgress fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_fnProgress = std::move(fn);
}

IHostObject* CStandInHost::pNewHostObject() {
  return new CStandInHostObject(this, m_pSettings, m_config.nLanguage);
}

}  // namespace NHost
