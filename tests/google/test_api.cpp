// Kind 64 and the Google API object: one object per key value, the key
// substitution, and the lifetime of the object and its two clients.
#include <gtest/gtest.h>

#include <chrono>

#include "google/boundedcache.h"
#include "google/googleapi.h"
#include "host/hostobject.h"
#include "tests/google/googletest.h"

using NGoogleTest::CGoogleFixture;

namespace {

std::uint32_t nHostRefs(IHostObject* p) { return static_cast<NHost::CStandInHostObject*>(p)->nRefCount(); }

TEST(GoogleFactory, OneObjectPerKeyValue) {
  CGoogleFixture f;
  auto a = f.Api("APIKEY;simkey");
  auto b = f.Api("APIKEY;simkey");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.get(), b.get());
  // The cache holds one reference, each caller one.
  EXPECT_EQ(static_cast<NGoogleApi::CGoogleApi*>(a.get())->nRefCount(), 3u);
  EXPECT_STREQ(a->pszGetKey(), "simkey");
  EXPECT_EQ(a->nSlot0(), 1u);
}

TEST(GoogleFactory, KeyTypesAndTheBuiltInKey) {
  CGoogleFixture f;
  f.Host().SetSetting("GOOGLE_BUILTIN_APIKEY", "YnVpbHRpbmtleQ==");  // "builtinkey"
  struct {
    const char* pszParam;
    const char* pszKey;
  } cases[] = {
      {"APIKEY;IPKELD", "builtinkey"},  // substituted, cached under the real key
      {"apikey;IPKELD", "IPKELD"},      // the type test of the substitution minds case
      {"Other;secret", ""},             // not an API key: none is handed out
      {"APIKEY", ""},
  };
  for (const auto& c : cases) {
    auto p = f.Api(c.pszParam);
    ASSERT_TRUE(p) << c.pszParam;
    EXPECT_STREQ(p->pszGetKey(), c.pszKey) << c.pszParam;
  }
  // A null parameter: an object with an empty key.
  NGoogleTest::TRef<IGoogleApi> pNull(
      static_cast<IGoogleApi*>(f.pModule()->pCreateObject(kKindGoogleApi, f.Host().pHostObject(), 0)));
  ASSERT_TRUE(pNull);
  EXPECT_STREQ(pNull->pszGetKey(), "");
}

// Each client holds one reference on its parent while the host holds any on
// the client; the last release of either frees everything, in any order.
TEST(GoogleLifetime, ClientsKeepTheirParent) {
  NTestSupport::CScopedHost host;
  IHostObject* pHost = host.pHostObject();
  const std::uint32_t nBaseline = nHostRefs(pHost);
  for (int nOrder = 0; nOrder < 3; ++nOrder) {
    auto* pApi = static_cast<NGoogleApi::CGoogleApi*>(NGoogleApi::pCreateGoogleApi(pHost, "k", true));
    pApi->nAddRef();
    IGoogleMaps* pMaps = pApi->pGetMaps();
    IGoogleMaps* pMaps2 = pApi->pGetMaps();
    IGoogleTranslate* pTranslate = pApi->pGetTranslate();
    EXPECT_EQ(pMaps, pMaps2);
    EXPECT_EQ(pApi->nRefCount(), 3u);  // the caller's and one per used client
    EXPECT_GT(nHostRefs(pHost), nBaseline);
    IGoogleApi* pParent = pTranslate->pGetParent();
    EXPECT_EQ(pParent, pApi);
    pParent->nRelease();
    if (nOrder == 0) {  // the parent first
      pApi->nRelease();
      pMaps->nRelease();
      pMaps2->nRelease();
      pTranslate->nRelease();
    } else if (nOrder == 1) {  // the clients first
      pTranslate->nRelease();
      pMaps2->nRelease();
      pMaps->nRelease();
      EXPECT_EQ(pApi->nRefCount(), 1u);
      pApi->nRelease();
    } else {  // a client got again after its count fell to 0
      pMaps->nRelease();
      pMaps2->nRelease();
      IGoogleMaps* pAgain = pApi->pGetMaps();
      EXPECT_EQ(pAgain, pMaps);
      pApi->nRelease();
      pTranslate->nRelease();
      pAgain->nRelease();
    }
    EXPECT_EQ(nHostRefs(pHost), nBaseline) << "order " << nOrder;
  }
}

TEST(GoogleCache, SizeCapAndMaximumAge) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point now{};
  NGoogleApi::CBoundedCache<int> cache({3, std::chrono::seconds(60)}, [&] { return now; });
  cache.Insert("a", 1);
  cache.Insert("b", 2);
  cache.Insert("c", 3);
  EXPECT_EQ(cache.oFind("a").value_or(0), 1);  // a is now the most recent
  cache.Insert("d", 4);                        // b, the least recent, goes
  EXPECT_FALSE(cache.oFind("b"));
  EXPECT_EQ(cache.nSize(), 3u);
  now += std::chrono::seconds(30);
  cache.Insert("a", 10);  // replaced in place, stamped again
  now += std::chrono::seconds(31);
  EXPECT_FALSE(cache.oFind("c")) << "61 s old";
  EXPECT_EQ(cache.oFind("a").value_or(0), 10);
  cache.Insert("e", 5);  // the expired ones make room first
  EXPECT_EQ(cache.nSize(), 2u);
  NGoogleApi::CBoundedCache<int> none({0, std::chrono::seconds(0)});
  none.Insert("a", 1);
  EXPECT_FALSE(none.oFind("a"));
}

}  // namespace
