// The PrestaShop connector against the shop simulator on 127.0.0.1: every
// resource type through search, read, blank, create, modify and delete;
// search options, filters by owner, JSON answers, prices and images.
#include <gtest/gtest.h>

#include <regex>

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/ecommerceresources.h"
#include "tests/ecommerce/shoptest.h"

using namespace NECommerce;
using NShopTest::CShop;
using NShopTest::MakeClient;
using NShopTest::sWrapped;

namespace {

// Each test gets a shop of its own, with the seed content.
class PrestashopTest : public ::testing::Test {
 protected:
  // m_shop is built before SetUp runs, so a simulator that did not start fails here before any
  // client exists.
  void SetUp() override {
    ASSERT_TRUE(m_shop.bRunning());
    m_pClient = MakeClient(m_host, m_shop.sUrl());
  }

  // Collects the text of each list item, which is the record id when only ids are asked for.
  std::vector<std::string> Ids(const CHostVariant& v) {
    std::vector<std::string> a;
    for (const CHostVariant& item : v.aList()) a.push_back(item.sText());
    return a;
  }
  // Messages are in the host code page; sUtf8 turns them into UTF-8 so they compare with these
  // sources.
  std::string sError() const { return NShopTest::sUtf8(m_pClient->pGetLastError().sMessage); }

  // Members are destroyed in reverse order, so the client is released before the host and the
  // shop.
  CShop m_shop;
  NTestSupport::CScopedHost m_host;
  NShopTest::ClientPtr m_pClient;
};

}  // namespace

// Runs the shared round trip over every non-image type against this test's own shop.
TEST_F(PrestashopTest, EveryResourceTypeRoundTrips) { NShopTest::RoundTripEveryType(*m_pClient); }

TEST_F(PrestashopTest, ModifyMergesFieldsAndAssociationsAndSkipsReadOnlyFields) {
  CHostVariant v;
  TECommerceParams params{
      {kECParamItemId, CHostVariant("2")},
      {kECParamBody,
       CHostVariant(sWrapped("<product><id>2</id><reference>NEW-REF</reference>"
                             "<quantity>999</quantity><associations><categories><category><id>3</id>"
                             "</category></categories></associations></product>"))}};
  // The body sets reference, quantity and the category association. The answer is the record as
  // the shop now holds it.
  ASSERT_TRUE(m_pClient->bModifierXXX(&v, 8, params)) << sError();
  std::string s = v.sText();
  // Values come back wrapped in CDATA.
  EXPECT_NE(s.find("<reference><![CDATA[NEW-REF]]></reference>"), std::string::npos) << s;
  EXPECT_NE(s.find("<quantity><![CDATA[10]]></quantity>"), std::string::npos) << s;   // read-only: unchanged
  EXPECT_NE(s.find("<price><![CDATA[29.000000]]></price>"), std::string::npos) << s;  // kept from the shop
  // Text that the body did not mention is kept from the shop's record.
  EXPECT_NE(s.find("Affiche"), std::string::npos) << s;
  // The pattern checks for category 3 and allows attributes on the tags and whitespace between
  // them.
  std::regex categories("<categories[^>]*>\\s*<category[^>]*>\\s*<id><!\\[CDATA\\[3\\]\\]></id>");
  EXPECT_TRUE(std::regex_search(s, categories)) << s;

  // The same body for a product that does not exist gets the shop's message naming the id.
  params[kECParamItemId] = CHostVariant("999");
  EXPECT_FALSE(m_pClient->bModifierXXX(&v, 8, params));
  EXPECT_NE(sError().find("Id(s) not exists: 999"), std::string::npos) << sError();
}

TEST_F(PrestashopTest, CreateRefusesBodiesThatAreNotShopXml) {
  CHostVariant v;
  const char* kBodies[] = {"{\"customer\":{\"lastname\":\"X\"}}",
                           "<customer><lastname>X</lastname></customer>",
                           "<prestashop><order/></prestashop>"};
  // Each body fails with kErrAnswerFormat: a JSON body, a record without the prestashop root, and
  // a root that holds another record type.
  for (const char* psz : kBodies) {
    TECommerceParams params{{kECParamBody, CHostVariant(psz)}};
    EXPECT_FALSE(m_pClient->bCreerXXX(&v, 2, params)) << psz;
    EXPECT_EQ(m_pClient->pGetLastError().dwCode, kErrAnswerFormat);
    EXPECT_NE(sError().find("Erreur de dialogue avec Prestashop"), std::string::npos);
  }
  // After the loop, the last error is the one for the root holding an order, and its message names
  // the missing customer element.
  EXPECT_NE(sError().find("l'élément 'customer' est manquant"), std::string::npos);
  // A body the shop refuses comes back with the shop's message.
  TECommerceParams params{
      {kECParamBody, CHostVariant(sWrapped("<customer><lastname>X</lastname></customer>"))}};
  // Wrapped correctly, the body reaches the shop, which refuses the empty firstname.
  EXPECT_FALSE(m_pClient->bCreerXXX(&v, 2, params));
  EXPECT_NE(sError().find("Property Customer->firstname is empty"), std::string::npos) << sError();
}

TEST_F(PrestashopTest, SearchOptions) {
  CHostVariant v;
  TECommerceParams params;
  // By default, search lists ids only.
  ASSERT_TRUE(m_pClient->bRechercheXXX(&v, 1, {}, params));
  EXPECT_EQ(Ids(v), (std::vector<std::string>{"1", "2"}));

  // Full records are asked for. The setting stays in params until the clear below.
  params[kECParamIdsOnly].SetBool(false);  // full records
  ASSERT_TRUE(m_pClient->bRechercheXXX(&v, 1, {{"id_customer", "=", "1"}}, params));
  ASSERT_EQ(v.aList().size(), 1u);
  EXPECT_NE(v.aList()[0].sText().find("XKBKNABJK"), std::string::npos);

  TECommerceParams raw{{kECParamRawQuery, CHostVariant()}};
  // Raw query parts are sent as given: filter, sort and limit. The shop answers ids 2 then 3.
  raw[kECParamRawQuery].SetList(
      {CHostVariant("filter[id]=[1,3]"), CHostVariant("sort=[lastname_DESC]"), CHostVariant("limit=2")});
  ASSERT_TRUE(m_pClient->bRechercheXXX(&v, 2, {}, raw)) << sError();
  EXPECT_EQ(Ids(v), (std::vector<std::string>{"2", "3"}));  // Martin, Durand

  // The first criterion of a column counts; values keep their accents.
  ASSERT_TRUE(m_pClient->bRechercheXXX(
      &v, 2, {{"firstname", "=", NText::Utf8ToAnsi("Zoé")}, {"firstname", "=", NText::Utf8ToAnsi("Léo")}},
      params));
  // Names are converted with Utf8ToAnsi because the connector takes texts in the host code page.
  EXPECT_EQ(v.aList().size(), 1u);
  // Clearing drops the IdsOnly setting, so later searches list ids again.
  params.clear();
  ASSERT_TRUE(m_pClient->bRechercheXXX(&v, 2, {{"lastname", "=", "Nobody"}}, params));
  EXPECT_TRUE(v.aList().empty());

  // A value holding "]" and "&" is refused with kErrBadValue.
  EXPECT_FALSE(m_pClient->bRechercheXXX(&v, 2, {{"lastname", "=", "A]&filter[id]=[1"}}, params));
  EXPECT_EQ(m_pClient->pGetLastError().dwCode, kErrBadValue);
  // An unknown field is passed on, and the shop's refusal comes back in the message.
  EXPECT_FALSE(m_pClient->bRechercheXXX(&v, 2, {{"nosuchfield", "=", "1"}}, params));
  EXPECT_NE(sError().find("This filter does not exist"), std::string::npos) << sError();
}

TEST_F(PrestashopTest, JsonAnswers) {
  CHostVariant v;
  TECommerceParams params{{kECParamJson, CHostVariant("1")}};
  // With the JSON parameter, the same search, read and filter calls parse JSON answers.
  ASSERT_TRUE(m_pClient->bRechercheXXX(&v, 2, {}, params)) << sError();
  EXPECT_EQ(Ids(v), (std::vector<std::string>{"1", "2", "3"}));
  ASSERT_TRUE(m_pClient->bRechercheXXX(&v, 2, {{"lastname", "=", "Nobody"}}, params)) << sError();
  EXPECT_TRUE(v.aList().empty());  // the shop answers "[]"
  params[kECParamItemId] = CHostVariant("1");
  // A read returns the record's object itself, starting with its id.
  ASSERT_TRUE(m_pClient->bLitXXX(&v, 2, params)) << sError();
  EXPECT_EQ(v.sText().rfind("{\"id\":1,", 0), 0u) << v.sText();
  EXPECT_NE(NShopTest::sUtf8(v.sText()).find("Zoé"), std::string::npos);
  params[kECParamIdsOnly].SetBool(false);
  // Type 3 filtered by owner type 2, with full records, gives two JSON objects; the second one
  // holds the city.
  ASSERT_TRUE(m_pClient->bFilterByIDXXX(&v, 3, 2, {}, params)) << sError();
  ASSERT_EQ(v.aList().size(), 2u);
  EXPECT_NE(v.aList()[1].sText().find("\"city\":\"Lyon\""), std::string::npos) << v.aList()[1].sText();
  params[kECParamItemId] = CHostVariant("999");
  EXPECT_FALSE(m_pClient->bLitXXX(&v, 2, params));
  // A JSON error document gives kErrAnswerFormat, whereas an XML one gives kErrAnswerXml.
  EXPECT_EQ(m_pClient->pGetLastError().dwCode, kErrAnswerFormat);  // the JSON error document
  EXPECT_NE(sError().find("Id(s) not exists: 999"), std::string::npos);
}

// Each row holds the type, the owner type, the item id, an optional sub-item id and the ids
// expected.
TEST_F(PrestashopTest, FilterByOwner) {
  struct {
    std::uint32_t nType, nOwner;
    const char* pszItem;
    const char* pszSubItem;
    std::vector<std::string> aExpected;
  } const kCases[] = {
      {1, 2, "1", nullptr, {"1"}},        {3, 2, "1", nullptr, {"1", "2"}},
      {4, 2, "2", nullptr, {"3"}},        {22, 2, "2", nullptr, {"2"}},
      {36, 2, "1", nullptr, {"1"}},       {37, 2, "1", nullptr, {"1"}},
      {10, 1, "1", nullptr, {"1"}},       {37, 1, "2", nullptr, {}},
      {17, 1, "2", nullptr, {"2"}},       {11, 1, "2", nullptr, {"2"}},  // by the order's reference
      {5, 8, "1", nullptr, {"2", "3"}},   {5, 8, "2", nullptr, {}},      // by association
      {9, 8, "1", nullptr, {"1", "2"}},   {6, 8, "1", nullptr, {"1", "2"}},
      {13, 8, "1", "1", {"1"}},           {15, 8, "1", "1", {"2"}},
      {15, 8, "1", nullptr, {"1", "2"}},  {15, 8, nullptr, "0", {"1", "3"}},
      {14, 8, "1", nullptr, {"1"}},       {28, 8, "1", nullptr, {"1"}},
      {33, 8, "1", nullptr, {"1"}},       {38, 8, "2", nullptr, {"2"}},
      {38, 24, "1", nullptr, {"1"}},      {28, 27, "1", nullptr, {"1"}},
      {19, 18, "1", nullptr, {"1", "2"}}, {21, 20, "1", nullptr, {"1"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.nType) + " of " + std::to_string(c.nOwner));
    TECommerceParams params;
    // A null pointer leaves the parameter out entirely instead of setting it to empty text.
    if (c.pszItem) params[kECParamItemId] = CHostVariant(c.pszItem);
    if (c.pszSubItem) params[kECParamSubItemId] = CHostVariant(c.pszSubItem);
    CHostVariant v;
    // No criteria are given, so only the parameters choose the records.
    ASSERT_TRUE(m_pClient->bFilterByIDXXX(&v, c.nType, c.nOwner, {}, params)) << sError();
    EXPECT_EQ(Ids(v), c.aExpected);
  }
  CHostVariant v;
  TECommerceParams params;
  // Without an item id, the filter is refused as a missing parameter.
  EXPECT_FALSE(m_pClient->bFilterByIDXXX(&v, 1, 2, {}, params));
  EXPECT_EQ(m_pClient->pGetLastError().dwCode, kErrMissingParameter);
  // "1|2" is not a valid identifier, so it is refused with kErrBadValue.
  params[kECParamItemId] = CHostVariant("1|2");
  EXPECT_FALSE(m_pClient->bFilterByIDXXX(&v, 1, 2, {}, params));
  EXPECT_EQ(m_pClient->pGetLastError().dwCode, kErrBadValue);
  // "1,9" passes as a filter value but not as an identifier, and the item id is checked as an
  // identifier.
  params[kECParamItemId] = CHostVariant("1,9");
  EXPECT_FALSE(m_pClient->bFilterByIDXXX(&v, 6, 8, {}, params));
  EXPECT_EQ(m_pClient->pGetLastError().dwCode, kErrBadValue);
}

TEST_F(PrestashopTest, ValuesFromTheShopCannotWidenAFilter) {
  // A product whose category association holds "1|2" would list two sets of
  // categories through one filter value.
  CHostVariant v;
  TECommerceParams modify{
      {kECParamItemId, CHostVariant("2")},
      {kECParamBody, CHostVariant(sWrapped("<product><id>2</id><associations><categories>"
                                           "<category><id>1|2</id></category></categories>"
                                           "</associations></product>"))}};
  // The shop stores the association value as given, so the next filter reads "1|2" back from it.
  ASSERT_TRUE(m_pClient->bModifierXXX(&v, 8, modify)) << sError();
  TECommerceParams params{{kECParamItemId, CHostVariant("2")}};
  // Listing the categories of product 2 uses the ids in its association. The value read back fails
  // the check and is quoted in the message.
  EXPECT_FALSE(m_pClient->bFilterByIDXXX(&v, 5, 8, {}, params));
  EXPECT_EQ(m_pClient->pGetLastError().dwCode, kErrBadValue);
  EXPECT_NE(sError().find("'1|2'"), std::string::npos) << sError();
}

TEST_F(PrestashopTest, IdentifiersCannotLeaveTheResourcePath) {
  CHostVariant v;
  // Each of these six holds "/", "..", brackets or "|", so each read must fail with kErrBadValue.
  for (const char* psz : {"../customers", "1/..", "..", "1[2]", "1|2", "%2e%2e/x/.."}) {
    TECommerceParams params{{kECParamItemId, CHostVariant(psz)}};
    bool bRead = m_pClient->bLitXXX(&v, 2, params);
    if (std::string(psz).find('/') != std::string::npos || std::string(psz).find("..") != std::string::npos ||
        std::string(psz).find_first_of("[]|") != std::string::npos) {
      EXPECT_FALSE(bRead) << psz;
      EXPECT_EQ(m_pClient->pGetLastError().dwCode, kErrBadValue) << psz;
    }
    // Delete must fail for each of them as well.
    EXPECT_FALSE(m_pClient->bSupprimerXXX(&v, 2, params)) << psz;
  }
  // A well-formed identifier with other characters is sent encoded, as one segment.
  TECommerceParams params{{kECParamItemId, CHostVariant("1 x")}};
  // The space is allowed and encoded, so the shop receives "1 x" as one id and rejects it.
  EXPECT_FALSE(m_pClient->bLitXXX(&v, 2, params));
  EXPECT_NE(sError().find("Invalid id: 1 x"), std::string::npos) << sError();
  TECommerceParams check{{kECParamItemId, CHostVariant("1")}};
  // Record 1 still reads, so none of the deletes above removed it.
  EXPECT_TRUE(m_pClient->bLitXXX(&v, 2, check));  // nothing was deleted
}

TEST_F(PrestashopTest, PriceParametersAndBlankSynopsis) {
  CHostVariant v;
  TECommerceParams params{{kECParamItemId, CHostVariant("1")},
                          {kECParamPriceTax, CHostVariant("1")},
                          {kECParamPriceReduction, CHostVariant::FromInt64(0)}};
  ASSERT_TRUE(m_pClient->bLitXXX(&v, 8, params)) << sError();
  // The two added price fields differ by a factor of 1.2: 19.12 × 1.2 = 22.944.
  EXPECT_NE(v.sText().find("<xres_price_use_tax><![CDATA[22.944000]]>"), std::string::npos) << v.sText();
  EXPECT_NE(v.sText().find("<xres_price_use_reduction><![CDATA[19.120000]]>"), std::string::npos);
  TECommerceParams synopsis{{kECParamSynopsis, CHostVariant("")}};
  // When the synopsis parameter is present, the blank carries read_only attributes; without it,
  // there are none.
  ASSERT_TRUE(m_pClient->bInitCreateXXX(&v, 2, synopsis));
  EXPECT_NE(v.sText().find("read_only=\"true\""), std::string::npos);
  TECommerceParams blank;
  ASSERT_TRUE(m_pClient->bInitCreateXXX(&v, 2, blank));
  EXPECT_EQ(v.sText().find("read_only"), std::string::npos);
}

TEST_F(PrestashopTest, ProductImages) {
  NTestSupport::CTempFolder dir;
  std::string sImage = "\x89PNG\r\n\x1a\n-test-image";
  NTestSupport::bWriteFile(dir / "photo.png", sImage);
  CHostVariant v;
  TECommerceParams create{{kECParamParentId, CHostVariant("2")},
                          {kECParamBody, CHostVariant(dir / "photo.png")}};
  // Creating an image for product 2 returns the new image record with the uploaded file name.
  ASSERT_TRUE(m_pClient->bCreerXXX(&v, 9, create)) << sError();
  EXPECT_NE(v.sText().find("<filename><![CDATA[photo.png]]>"), std::string::npos) << v.sText();
  std::string sId = NShopTest::sIdOf(v.sText());

  TECommerceParams list{{kECParamItemId, CHostVariant("2")}};
  ASSERT_TRUE(m_pClient->bFilterByIDXXX(&v, 9, 8, {}, list));
  // After the upload, product 2's list holds just the new image.
  EXPECT_EQ(Ids(v), std::vector<std::string>{sId});

  TECommerceParams read{{kECParamParentId, CHostVariant("2")}, {kECParamItemId, CHostVariant(sId)}};
  ASSERT_TRUE(m_pClient->bLitXXX(&v, 9, read)) << sError();
  // An image read returns bytes, not text.
  ASSERT_TRUE(v.bIsBytes());
  EXPECT_EQ(std::string(v.abBytes().begin(), v.abBytes().end()), sImage);

  CHostVariant vGif;
  vGif.SetBytes("GIF89a-other", 12);
  TECommerceParams modify{
      {kECParamParentId, CHostVariant("2")}, {kECParamItemId, CHostVariant(sId)}, {kECParamBody, vGif}};
  // Modify sends new bytes under the same id, and the next read returns them.
  ASSERT_TRUE(m_pClient->bModifierXXX(&v, 9, modify)) << sError();
  ASSERT_TRUE(m_pClient->bLitXXX(&v, 9, read));
  EXPECT_EQ(std::string(v.abBytes().begin(), v.abBytes().end()), "GIF89a-other");

  ASSERT_TRUE(m_pClient->bSupprimerXXX(&v, 9, read)) << sError();
  // After the delete, the read fails with the shop's message.
  EXPECT_FALSE(m_pClient->bLitXXX(&v, 9, read));
  EXPECT_NE(sError().find("This image id does not exist"), std::string::npos) << sError();

  // Not an image: the shop refuses it with its message.
  NTestSupport::bWriteFile(dir / "notes.txt", "hello");
  create[kECParamBody] = CHostVariant(dir / "notes.txt");
  EXPECT_FALSE(m_pClient->bCreerXXX(&v, 9, create));
  EXPECT_NE(sError().find("Image format not recognized"), std::string::npos) << sError();
}

TEST_F(PrestashopTest, CategoryImages) {
  CHostVariant v;
  TECommerceParams read{{kECParamParentId, CHostVariant("3")}};
  // Category images are read by parent id alone, with no item id.
  ASSERT_TRUE(m_pClient->bLitXXX(&v, 23, read)) << sError();
  ASSERT_TRUE(v.bIsBytes());
  // Only the first four bytes are compared, the PNG signature.
  EXPECT_EQ(std::string(v.abBytes().begin(), v.abBytes().begin() + 4), "\x89PNG");
  CHostVariant vGif;
  vGif.SetBytes("GIF89a-cat", 10);
  TECommerceParams create{{kECParamParentId, CHostVariant("4")}, {kECParamBody, vGif}};
  // The image is created for category 4 from raw bytes; reading category 4 then returns exactly
  // those bytes.
  ASSERT_TRUE(m_pClient->bCreerXXX(&v, 23, create)) << sError();
  read[kECParamParentId] = CHostVariant("4");
  ASSERT_TRUE(m_pClient->bLitXXX(&v, 23, read)) << sError();
  EXPECT_EQ(std::string(v.abBytes().begin(), v.abBytes().end()), "GIF89a-cat");
}
