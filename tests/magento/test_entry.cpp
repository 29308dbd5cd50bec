// The Magento connector as a host obtains it: the built module loaded
// through its entry point, factory kind 70 with parameter 1.
#include <gtest/gtest.h>

#include "host/moduleloader.h"
#include "host/standinhost.h"
#include "tests/magento/magentotest.h"
#include "webservice/ecommerce.h"
#include "webservice/module.h"

namespace {

// Checks on release that no other reference to the module's object is left: the count must reach
// 0.
struct SShopRelease {
  void operator()(IClientWebSrvECommerce* p) const { EXPECT_EQ(p->nRelease(), 0u); }
};

// The client lives in an inner scope so it is released before the host object it was created with.
TEST(MagentoEntry, ReadsAndChangesThroughTheModule) {
  NMagentoTest::CMagento shop;
  ASSERT_TRUE(shop.bRunning());
  NHost::CStandInHost host;
  NHost::CModuleLoader loader;
  ASSERT_TRUE(loader.bLoad(WS_MODULE_PATH, &host)) << loader.sError();
  IHostObject* pHost = host.pNewHostObject();
  {
    std::unique_ptr<IClientWebSrvECommerce, SShopRelease> p(
        static_cast<IClientWebSrvECommerce*>(loader.pModule()->pCreateObject(kKindECommerce, pHost, 1)));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->pszGetName(), "Magento");
    EXPECT_EQ(p->nGetVersion(), 3u);
    p->SetURL(shop.sUrl().c_str());
    p->SetSetting(kECSettingUser, NMagentoTest::kUser);
    p->SetSetting(kECSettingApiKey, std::string(NMagentoTest::kKey));
    CHostVariant v;
    // The order id is passed as the item id parameter; later calls change only that entry.
    TECommerceParams params{{kECParamItemId, CHostVariant("100000001")}};
    ASSERT_TRUE(p->bLitXXX(&v, kECTypeOrders, params)) << p->pGetLastError().sMessage;
    EXPECT_NE(v.sText().find("<info_buyRequest>"), std::string::npos);
    params[kECParamItemId] = CHostVariant("1");
    ASSERT_TRUE(p->bLitXXX(&v, kECTypeCustomers, params)) << p->pGetLastError().sMessage;
    EXPECT_NE(v.sText().find("Dupont"), std::string::npos);
    // Type 4 is the addresses type; filtered by customer 1 it lists two addresses.
    ASSERT_TRUE(p->bFilterByIDXXX(&v, 4, kECTypeCustomers, {}, params)) << p->pGetLastError().sMessage;
    EXPECT_EQ(v.aList().size(), 2u);
    params[kECParamItemId] = CHostVariant("11");
    // params now holds 11, used to read address 11 here and, below, an order that does not exist.
    ASSERT_TRUE(p->bLitXXX(&v, 4, params)) << p->pGetLastError().sMessage;
    // The criteria list field, operator and value; customer 2 has three orders.
    ASSERT_TRUE(p->bRechercheXXX(&v, kECTypeOrders, {{"customer_id", "eq", "2"}}, params));
    EXPECT_EQ(v.aList().size(), 3u);
    TECommerceParams comment{{kECParamBody, CHostVariant("en route")}};
    ASSERT_TRUE(p->bChangeEtatCmd(&v, "100000002", "complete", comment)) << p->pGetLastError().sMessage;
    EXPECT_TRUE(v.bGetBool());
    // Order read with id 11, still in params from above, fails and the shop's fault text becomes
    // the message.
    EXPECT_FALSE(p->bLitXXX(&v, kECTypeOrders, params));  // order "11" does not exist
    EXPECT_EQ(p->pGetLastError().sMessage, "Requested order not exists.");
  }
  // The host object from pNewHostObject is released only after the client that used it.
  pHost->nRelease();
}

}  // namespace
