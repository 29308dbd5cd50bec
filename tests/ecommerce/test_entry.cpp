// The connector as a host obtains it: the built module loaded through its
// entry point, factory kind 70, over http and https.
#include <gtest/gtest.h>

#include "host/moduleloader.h"
#include "host/standinhost.h"
#include "tests/ecommerce/shoptest.h"
#include "webservice/ecommerce.h"
#include "webservice/module.h"

namespace {

struct SShopRelease {
  // The module's object must have no references left when the test's pointer lets go of it.
  void operator()(IClientWebSrvECommerce* p) const { EXPECT_EQ(p->nRelease(), 0u); }
};

// Creates an image for product 1 from a file, reads it back by the id in the create answer, and
// deletes it, all through the interface.
void Images(IClientWebSrvECommerce& shop) {
  NTestSupport::CTempFolder dir;
  NTestSupport::bWriteFile(dir / "new.gif", "GIF89a-entry");
  CHostVariant v, vFile;
  vFile.SetFile(dir / "new.gif", {}, false);
  TECommerceParams create{{kECParamParentId, CHostVariant("1")}, {kECParamBody, vFile}};
  ASSERT_TRUE(shop.bCreerXXX(&v, kECTypeProductImages, create)) << shop.pGetLastError().sMessage;
  TECommerceParams read{{kECParamParentId, CHostVariant("1")},
                        {kECParamItemId, CHostVariant(NShopTest::sIdOf(v.sText()))}};
  ASSERT_TRUE(shop.bLitXXX(&v, kECTypeProductImages, read)) << shop.pGetLastError().sMessage;
  EXPECT_EQ(std::string(v.abBytes().begin(), v.abBytes().end()), "GIF89a-entry");
  ASSERT_TRUE(shop.bSupprimerXXX(&v, kECTypeProductImages, read)) << shop.pGetLastError().sMessage;
}

void RunThroughTheModule(bool bTls) {
  NShopTest::CShop shop(bTls);
  ASSERT_TRUE(shop.bRunning());
  NHost::CStandInHost host;
  if (bTls) host.Settings().Set("PRESTASHOP_CAFILE", shop.sCaFile());
  NHost::CModuleLoader loader;
  ASSERT_TRUE(loader.bLoad(WS_MODULE_PATH, &host)) << loader.sError();
  IHostObject* pHost = host.pNewHostObject();
  InterfModule* pModule = loader.pModule();
  EXPECT_TRUE(pModule->bSupportsKind(kKindECommerce));
  // The module must give no object for argument 3; the block below expects one for argument 2.
  EXPECT_EQ(pModule->pCreateObject(kKindECommerce, pHost, 3), nullptr);
  {
    std::unique_ptr<IClientWebSrvECommerce, SShopRelease> p(
        static_cast<IClientWebSrvECommerce*>(pModule->pCreateObject(kKindECommerce, pHost, 2)));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pszGetName(), "Prestashop");
    // The address and key are set through the interface, because MakeClient is not used here.
    p->SetURL(shop.sUrl().c_str());
    p->SetSetting(kECSettingApiKey, std::string(NShopTest::kKey));
    NShopTest::RoundTripEveryType(*p);
    Images(*p);
    TECommerceParams params;
    CHostVariant v;
    EXPECT_FALSE(p->bChangeEtatCmd(&v, "1", "2", params));
    EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("n'est pas implémenté"), std::string::npos);
  }
  // The host object is released only after the block, so the connector goes first.
  pHost->nRelease();
}

}  // namespace

TEST(ECommerceEntry, KindSeventyOverHttp) { RunThroughTheModule(false); }

TEST(ECommerceEntry, KindSeventyOverHttps) { RunThroughTheModule(true); }
