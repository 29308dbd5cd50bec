// Shared pieces of the Google client tests: a stand-in host with the module's
// factory behind it, pointed at the simulator, and small release helpers.
#pragma once
#include <memory>
#include <string>

#include "tests/support/googlesim.h"
#include "tests/support/scopedhost.h"
#include "webservice/google.h"
#include "webservice/module.h"

namespace NGoogleTest {

template <class T>
struct SRelease {
  void operator()(T* p) const {
    if (p) p->nRelease();
  }
};
template <class T>
using TRef = std::unique_ptr<T, SRelease<T>>;

// The simulator, a host whose settings point at it, and the module object
// serving the host's kind 35 requests (as a real host routes them).
class CGoogleFixture {
 public:
  CGoogleFixture();
  ~CGoogleFixture();
  NTestSupport::CGoogleSim& Sim() { return m_sim; }
  NTestSupport::CScopedHost& Host() { return m_host; }
  InterfModule* pModule() { return m_pModule; }
  // Kind 64 with "type;value".
  TRef<IGoogleApi> Api(const std::string& sParam = "APIKEY;simkey");
  TRef<IGoogleMaps> Maps(const std::string& sParam = "APIKEY;simkey");
  TRef<IGoogleTranslate> Translate(const std::string& sParam = "APIKEY;simkey");
  // True when the module can make the REST client that Translate asks for.
  static bool bWebClientAvailable();

 private:
  NTestSupport::CGoogleSim m_sim;
  NTestSupport::CScopedHost m_host;
  InterfModule* m_pModule = nullptr;
};

}  // namespace NGoogleTest
