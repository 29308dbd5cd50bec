// The connector as a host obtains it: the built module loaded through its
// entry point, factory kind 70.
#include <gtest/gtest.h>

#include "host/moduleloader.h"
#include "host/standinhost.h"
#include "tests/ecommerce/shoptest.h"
#include "webservice/ecommerce.h"
#include "webservice/module.h"

TEST(ECommerceEntry, KindSeventyMakesThePrestashopConnector) {
  NShopTest::CShop shop;
  ASSERT_TRUE(shop.bRunning());
  NHost::CStandInHost host;
  NHost::CModuleLoader loader;
  ASSERT_TRUE(loader.bLoad(WS_MODULE_PATH, &host)) << loader.sError();
  IHostObject* pHost = host.pNewHostObject();
  InterfModule* pModule = loader.pModule();
  EXPECT_TRUE(pModule->bSupportsKind(kKindECommerce));
  EXPECT_EQ(pModule->pCreateObject(kKindECommerce, pHost, 3), nullptr);

  auto* p = static_cast<IClientWebSrvECommerce*>(pModule->pCreateObject(kKindECommerce, pHost, 2));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->pszGetName(), "Prestashop");
  p->SetURL(shop.sUrl().c_str());
  p->SetSetting(kECSettingApiKey, std::string(NShopTest::kKey));
  TECommerceParams params{{kECParamItemId, CHostVariant("1")}};
  CHostVariant v;
  EXPECT_TRUE(p->bLitXXX(&v, kECTypeOrders, params)) << NShopTest::sUtf8(p->pGetLastError().sMessage);
  EXPECT_NE(v.sText().find("XKBKNABJK"), std::string::npos);
  EXPECT_FALSE(p->bChangeEtatCmd(&v, "1", "2", params));
  EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("n'est pas implémenté"), std::string::npos);
  EXPECT_EQ(p->nRelease(), 0u);
  pHost->nRelease();
}
