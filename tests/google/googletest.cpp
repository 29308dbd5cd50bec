/*
 * Sets the host's Google URL settings to the simulator before building the module against that
 * host, then registers the module with the host; the destructor unregisters it before the last
 * release. Api passes the address of the parameter's text as the 64-bit creation argument.
 */
#include "tests/google/googletest.h"

#include "module/entry.h"
#include "module/factoryregistry.h"

namespace NGoogleTest {

CGoogleFixture::CGoogleFixture() {
  m_host.SetSetting("GOOGLE_MAPS_URL", m_sim.sBaseUrl());
  m_host.SetSetting("GOOGLE_TRANSLATE_URL", m_sim.sBaseUrl());
  m_pModule = NModule::pCreateModule(&m_host.Host(), nullptr);
  m_host.Host().SetModule(m_pModule);
}

CGoogleFixture::~CGoogleFixture() {
  m_host.Host().SetModule(nullptr);
  m_pModule->nRelease();
}

TRef<IGoogleApi> CGoogleFixture::Api(const std::string& sParam) {
  return TRef<IGoogleApi>(static_cast<IGoogleApi*>(m_pModule->pCreateObject(
      kKindGoogleApi, m_host.pHostObject(), reinterpret_cast<std::uint64_t>(sParam.c_str()))));
}

TRef<IGoogleMaps> CGoogleFixture::Maps(const std::string& sParam) {
  TRef<IGoogleApi> pApi = Api(sParam);
  // The Api reference is released when this returns, and the client keeps its own reference to its
  // parent.
  return TRef<IGoogleMaps>(pApi ? pApi->pGetMaps() : nullptr);
}

TRef<IGoogleTranslate> CGoogleFixture::Translate(const std::string& sParam) {
  TRef<IGoogleApi> pApi = Api(sParam);
  return TRef<IGoogleTranslate>(pApi ? pApi->pGetTranslate() : nullptr);
}

bool CGoogleFixture::bWebClientAvailable() {
  NModule::RegisterBuiltInClients();
  return NModule::pClientConstructor(NModule::EClientClass::kWSRest) != nullptr;
}

}  // namespace NGoogleTest
