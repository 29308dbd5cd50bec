// Ten subscribers, each with its own client on its own thread of one
// process, run whole sessions against the bank at the same time: the
// process-wide parts (kept connections, TLS context, string table, request
// ids, key loading, the TLS context and trust store) are shared by all of
// them. Meant for ThreadSanitizer
// (./run tsan), and a plain check of the results anywhere.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../ebics/ebicstest.h"
#include "rest/restclient.h"
#include "tests/support/scopedhost.h"
#include "tests/support/tlspeers.h"

using namespace NEbicsTest;

namespace {

constexpr int kThreads = 10;
constexpr int kRounds = 2;

// One subscriber's life; the first failure is returned as text.
std::string sRunSession(IHostObject* pHost, const std::string& sUrl, int nIndex) {
  ClientPtr p = NewClient(pHost, 4, sUrl, "PARTNER1", "USERT" + std::to_string(nIndex));
  CHostVariant v;
  auto step = [&](const char* pszName, bool bOk) {
    return bOk ? std::string() : std::string(pszName) + ": " + v.sErrorMessage();
  };
  std::string s;
  if (!(s = step("HEV", p->bExecute_HEV(false, &v))).empty()) return s;
  if (!(s = step("INI", p->bExecute_INI(false, &v))).empty()) return s;
  if (!(s = step("HIA", p->bExecute_HIA(false, &v))).empty()) return s;
  if (!(s = step("HPB", p->bExecute_HPB(&v))).empty()) return s;
  for (int i = 0; i < kRounds; ++i) {
    if (!(s = step("HPD", p->bExecute_HPD(false, &v))).empty()) return s;
    if (!(s = step("HTD", p->bExecute_HTD(false, &v))).empty()) return s;
    if (!(s = step("HAA", p->bExecute_HAA(false, &v))).empty()) return s;
    if (v.sText().find("HAAResponseOrderData") == std::string::npos)
      return "HAA: " + v.sText().substr(0, 200);
  }
  return {};
}

}  // namespace

TEST(EbicsThreads, TenClientsRunWholeSessionsAtOnce) {
  Keys();  // made once, before the threads start
  // Half the subscribers talk to a bank over HTTP, half to one over HTTPS.
  NTestSupport::CTempFolder folder;
  std::string sError;
  ASSERT_TRUE(NTestSupport::bMakeTestCertificates(folder.sPath(), sError)) << sError;
  CBank bank, tlsBank(1024, folder / "server.pem", folder / "server.key");
  ASSERT_TRUE(bank.bRunning());
  ASSERT_TRUE(tlsBank.bRunning());
  NTestSupport::CScopedHost host;
  host.SetSetting("EBICS_CAFILE", folder / "ca.pem");
  std::vector<std::string> aFailures(kThreads);
  std::atomic<int> nReady{0};
  std::vector<std::thread> aThreads;
  for (int i = 0; i < kThreads; ++i) {
    aThreads.emplace_back([&, i] {
      // Start together, so that the first requests meet in the shared parts.
      ++nReady;
      while (nReady.load() < kThreads) std::this_thread::yield();
      aFailures[i] = sRunSession(host.pHostObject(), (i % 2 ? tlsBank : bank).sUrl(), i);
    });
  }
  for (auto& t : aThreads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(aFailures[i], "") << "subscriber " << i;
  NRest::ResetClients();
}
