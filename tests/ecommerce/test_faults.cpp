// Shops that fail, refuse or lie, each with the error it must give; keys and
// permissions; certificate checks over https; the log without the key.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ecommerce/ecommerceerrors.h"
#include "foundation/textutil.h"
#include "tests/ecommerce/shoptest.h"

using namespace NECommerce;
using NShopTest::CShop;
using NShopTest::MakeClient;

namespace {

// Reads record pszId of type 2, which LogLinesWithoutTheKey shows goes to the customers path.
bool bRead(NECommerce::CClientPrestashop& c, CHostVariant& v, const char* pszId = "1") {
  TECommerceParams params{{kECParamItemId, CHostVariant(pszId)}};
  return c.bLitXXX(&v, 2, params);
}

}  // namespace

TEST(PrestashopFaults, BrokenAnswers) {
  CShop shop;
  ASSERT_TRUE(shop.bRunning());
  NTestSupport::CScopedHost host;
  // A one-second timeout makes the "stall" case fail quickly.
  host.SetSetting("PRESTASHOP_TIMEOUT", "1");
  auto p = MakeClient(host, shop.sUrl());
  struct {
    const char* pszFault;
    std::uint32_t dwCode;
    const char* pszInMessage;
  } const kCases[] = {
      {"text", kErrAnswerXml, "Service unavailable, try later"},
      {"html", kErrAnswerFormat, "l'élément 'prestashop' est manquant"},
      {"status500", kErrAnswerXml, "La boutique a répondu par le statut HTTP 500"},
      {"truncate", kErrAnswerFormat, "Erreur de dialogue avec Prestashop"},
      {"close", kErrException, "Une exception est survenue pendant l'appel au web service"},
      {"stall", kErrException, "Une exception est survenue pendant l'appel au web service"},
  };
  for (const auto& c : kCases) {
    // The library sends a request again once when a kept connection fails.
    shop.SetFaults({c.pszFault, c.pszFault});
    // The variant is preset so the test can see that a failed read leaves it unchanged.
    CHostVariant v("untouched");
    EXPECT_FALSE(bRead(*p, v)) << c.pszFault;
    EXPECT_EQ(v.sText(), "untouched") << c.pszFault;
    EXPECT_EQ(p->pGetLastError().dwCode, c.dwCode)
        << c.pszFault << ": " << NShopTest::sUtf8(p->pGetLastError().sMessage);
    EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find(c.pszInMessage), std::string::npos)
        << c.pszFault << ": " << NShopTest::sUtf8(p->pGetLastError().sMessage);
  }
  // A refused delete is no success, even when the shop sends no body.
  shop.SetFaults({"status500"});
  CHostVariant v;
  TECommerceParams params{{kECParamItemId, CHostVariant("3")}};
  EXPECT_FALSE(p->bSupprimerXXX(&v, 2, params));
  // Record 3 can still be read, so the refused delete removed nothing.
  EXPECT_TRUE(bRead(*p, v, "3"));
}

TEST(PrestashopFaults, KeysAndPermissions) {
  CShop shop;
  ASSERT_TRUE(shop.bRunning());
  NTestSupport::CScopedHost host;
  CHostVariant v;
  // The shop answers a wrong key with its error document. This is reported as kErrAnswerXml, with
  // the shop's message on its own line.
  auto pWrong = MakeClient(host, shop.sUrl(), "WRONGKEY");
  EXPECT_FALSE(bRead(*pWrong, v));
  EXPECT_EQ(pWrong->pGetLastError().dwCode, kErrAnswerXml);
  EXPECT_NE(NShopTest::sUtf8(pWrong->pGetLastError().sMessage)
                .find("Erreur Prestashop : \r\nInvalid authentication key"),
            std::string::npos)
      << NShopTest::sUtf8(pWrong->pGetLastError().sMessage);

  // The read-only key can read, but the shop refuses the delete with its permission message.
  auto pReader = MakeClient(host, shop.sUrl(), NShopTest::kReadOnlyKey);
  EXPECT_TRUE(bRead(*pReader, v));
  TECommerceParams params{{kECParamItemId, CHostVariant("1")}};
  EXPECT_FALSE(pReader->bSupprimerXXX(&v, 2, params));
  EXPECT_NE(
      NShopTest::sUtf8(pReader->pGetLastError().sMessage).find("No permission for this authentication key"),
      std::string::npos);
  // The record is still readable after the refused delete.
  EXPECT_TRUE(bRead(*pReader, v));
}

TEST(PrestashopFaults, ImagesLargerThanTheLimit) {
  CShop shop;
  ASSERT_TRUE(shop.bRunning());
  NTestSupport::CScopedHost host;
  // The limit is set before MakeClient, which reads host settings when the connector is made.
  host.SetSetting("PRESTASHOP_MAX_BYTES", "1024");
  auto p = MakeClient(host, shop.sUrl());
  shop.SetFaults({"bigimage"});
  CHostVariant v;
  TECommerceParams read{{kECParamParentId, CHostVariant("1")}, {kECParamItemId, CHostVariant("1")}};
  // With the "bigimage" fault, the read fails as an exception and the variant stays empty.
  EXPECT_FALSE(p->bLitXXX(&v, 9, read));
  EXPECT_EQ(p->pGetLastError().dwCode, kErrException);
  EXPECT_TRUE(v.bIsEmpty());

  NTestSupport::CTempFolder dir;
  // 4 + 2048 = 2052 bytes, which is above the 1024-byte limit, so create fails on the size check.
  NTestSupport::bWriteFile(dir / "big.png", "\x89PNG" + std::string(2048, 'x'));
  TECommerceParams create{{kECParamParentId, CHostVariant("1")},
                          {kECParamBody, CHostVariant(dir / "big.png")}};
  EXPECT_FALSE(p->bCreerXXX(&v, 9, create));
  EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("dépasse la taille maximale de 1024 octets"),
            std::string::npos);
  // Nothing reached the shop: the product still has its two images.
  TECommerceParams list{{kECParamItemId, CHostVariant("1")}};
  // The images of product 1 are listed through type 9 filtered by owner type 8.
  ASSERT_TRUE(p->bFilterByIDXXX(&v, 9, 8, {}, list));
  EXPECT_EQ(v.aList().size(), 2u);
}

TEST(PrestashopFaults, HttpsChecksTheShopCertificate) {
  CShop shop(true);
  ASSERT_TRUE(shop.bRunning());
  CHostVariant v;
  {
    NTestSupport::CScopedHost host;
    auto p = MakeClient(host, shop.sUrl());
    // Without the test CA, the read fails as an exception.
    EXPECT_FALSE(bRead(*p, v));
    EXPECT_EQ(p->pGetLastError().dwCode, kErrException) << NShopTest::sUtf8(p->pGetLastError().sMessage);
  }
  {
    NTestSupport::CScopedHost host;
    host.SetSetting("PRESTASHOP_CAFILE", shop.sCaFile());
    auto p = MakeClient(host, shop.sUrl());
    EXPECT_TRUE(bRead(*p, v)) << NShopTest::sUtf8(p->pGetLastError().sMessage);
    EXPECT_NE(v.sText().find("Dupont"), std::string::npos);
    TECommerceParams read{{kECParamParentId, CHostVariant("1")}, {kECParamItemId, CHostVariant("2")}};
    // Image reads over https return bytes, just as over http.
    EXPECT_TRUE(p->bLitXXX(&v, 9, read)) << NShopTest::sUtf8(p->pGetLastError().sMessage);
    EXPECT_TRUE(v.bIsBytes());
  }
  {
    NTestSupport::CScopedHost host;
    // A CA path that does not exist fails with a message that names the file.
    host.SetSetting("PRESTASHOP_CAFILE", shop.sFolder() + "/missing-ca.pem");
    auto p = MakeClient(host, shop.sUrl());
    EXPECT_FALSE(bRead(*p, v));
    EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("missing-ca.pem"), std::string::npos);
  }
}

TEST(PrestashopFaults, LogLinesWithoutTheKey) {
  CShop shop;
  ASSERT_TRUE(shop.bRunning());
  NTestSupport::CTempFolder logs;
  NTestSupport::CScopedHost host;
  host.SetSetting("PRESTASHOP_LOG", logs.sPath());
  auto p = MakeClient(host, shop.sUrl());
  CHostVariant v;
  ASSERT_TRUE(bRead(*p, v));
  // A second read that fails puts an exception line in the log next to the request and response
  // lines.
  shop.SetFaults({"close", "close"});
  EXPECT_FALSE(bRead(*p, v));

  std::string sLog, sName;
  DIR* d = opendir(logs.sPath().c_str());
  ASSERT_NE(d, nullptr);
  // The loop keeps the last name that starts with the prefix; the check below only needs one.
  while (dirent* e = readdir(d))
    if (std::string(e->d_name).rfind("LOGPrestahsop", 0) == 0) sName = e->d_name;
  closedir(d);
  ASSERT_FALSE(sName.empty());
  struct stat st {};
  ASSERT_EQ(stat((logs / sName).c_str(), &st), 0);
  // The log file must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  sLog = NTestSupport::sReadFile(logs / sName);
  EXPECT_NE(sLog.find("/api/customers/1 request ["), std::string::npos) << sLog;
  EXPECT_NE(sLog.find("/api/customers/1 response ["), std::string::npos);
  EXPECT_NE(sLog.find("] tps="), std::string::npos);
  EXPECT_NE(sLog.find("NECommerce::CClientPrestashop::__bExecuteXXX"), std::string::npos);
  EXPECT_NE(sLog.find("Exception : Une exception est survenue"), std::string::npos);
  // The Authorization header is logged with its value masked.
  EXPECT_NE(sLog.find("Authorization: Basic ********"), std::string::npos);
  // Neither the key nor its Basic form, the Base64 of the key followed by ":", may appear anywhere
  // in the log.
  EXPECT_EQ(sLog.find(NShopTest::kKey), std::string::npos);
  EXPECT_EQ(sLog.find(NText::Base64Encode(std::string(NShopTest::kKey) + ":")), std::string::npos);
}
