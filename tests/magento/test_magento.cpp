// The Magento connector against the Magento SOAP simulator: the session
// frame, every call, product options, values that must not change the
// request, the fault rule and answers that are not what they should be.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/magentoerrors.h"
#include "resources/magentotemplates.h"
#include "tests/magento/magentotest.h"
#include "xml/xmldocument.h"

namespace {

using namespace NMagentoTest;
using NECommerce::CClientMagento;
using Calls = std::vector<std::string>;

// Type number the connector takes for customer addresses, both for bLitXXX and as the listed type
// in bFilterByIDXXX.
constexpr std::uint32_t kAddresses = 4;

// Each test gets its own simulator, scoped host and connector with the default key; members are
// built in declaration order, so shop exists before client is made from its URL.
class MagentoTest : public ::testing::Test {
 protected:
  // Stops the test early when the simulator did not start.
  void SetUp() override { ASSERT_TRUE(shop.bRunning()); }
  // Reads one item by id with bLitXXX and expects the result bOk, printing the connector's message
  // in UTF-8 when it differs.
  CHostVariant Read(std::uint32_t nType, const std::string& sId, bool bOk = true) {
    TECommerceParams params{{kECParamItemId, CHostVariant(sId)}};
    CHostVariant v;
    EXPECT_EQ(client->bLitXXX(&v, nType, params), bOk) << sUtf8(client->pGetLastError().sMessage);
    return v;
  }
  std::string Message() { return sUtf8(client->pGetLastError().sMessage); }
  std::uint32_t Code() { return client->pGetLastError().dwCode; }

  CMagento shop;
  NTestSupport::CScopedHost host;
  // Declared last because it uses host and shop.sUrl().
  ClientPtr client = MakeClient(host, shop.sUrl());
};

// The SOAP address is the shop base with "/api/v2_soap/" added: blanks are trimmed and one
// trailing slash dropped, a REST address gives the same base, and an address already under
// api/v2_soap/ is kept as it is.
TEST(MagentoAddress, SoapAddressFromTheShopAddress) {
  NTestSupport::CScopedHost host;
  ClientPtr c = MakeClient(host, " https://shop.example/ ");
  EXPECT_EQ(c->sSoapUrl(), "https://shop.example/api/v2_soap/");
  c->SetURL("https://shop.example/magento/api/rest/");
  EXPECT_EQ(c->sSoapUrl(), "https://shop.example/api/v2_soap/");  // a REST address changes nothing
  c->SetURL("https://shop.example/api/v2_soap/");
  EXPECT_EQ(c->sSoapUrl(), "https://shop.example/api/v2_soap/");
  c->SetURL("https://shop.example/api/v2_soap/index.php");
  EXPECT_EQ(c->sSoapUrl(), "https://shop.example/api/v2_soap/index.php");
  c->SetURL("https://shop.example//");
  EXPECT_EQ(c->sSoapUrl(), "https://shop.example//api/v2_soap/");  // one slash dropped, as the base does
  EXPECT_STREQ(c->pszGetName(), "Magento");
}

// Fills every template twice: with "1" everywhere to check that no "{{" placeholder remains, then
// with a value full of markup, quotes and a placeholder, which must still parse as one XML
// document and come back as element data unchanged.
TEST(MagentoTemplates, EveryTemplateFilledIsOneDocumentAndValuesStayText) {
  NTestSupport::CScopedHost host;
  ClientPtr c = MakeClient(host, "http://127.0.0.1:1");
  const std::string sHostile = "a<b>&c]]>\"'{{SESSIONID}}";
  std::vector<CClientMagento::SPlaceholder> all;
  for (const char* psz :
       {"USERNAME", "APIKEY", "SESSIONID", "ELEMID", "STATUS", "COMMENT", "NOTIFY", "NBSIMPLEFILTER",
        "SIMPLEFILTERLIST", "NBCOMPLEXFILTER", "COLONNE", "OPERATEUR", "VALEUR"})
    all.push_back({psz, sHostile});
  // The only placeholder marked as markup: its value goes in as XML, not as escaped text.
  all.push_back({"COMPLEXFILTERLIST", "<item/>", true});
  std::vector<CClientMagento::SPlaceholder> benign = all;
  // Text values become "1"; the markup value is kept so the filter list still holds an element.
  for (auto& p : benign) p.sValue = p.bMarkup ? p.sValue : "1";
  for (std::uint32_t n :
       {5001u, 5002u, 5010u, 5011u, 5012u, 5013u, 5014u, 5015u, 5021u, 5030u, 5031u, 5500u}) {
    SCOPED_TRACE(n);
    ASSERT_FALSE(NResources::svMagentoTemplate(n).empty());
    std::string s = c->BuildRequest(n, benign);
    EXPECT_EQ(s.find("{{"), std::string::npos) << s;
    s = c->BuildRequest(n, all);
    NXml::CXmlDocument doc;
    // 5500 is a fragment with the envelope's prefixes; give it one.
    std::string sDoc = n == 5500 ? "<r xmlns:xsi='x' xmlns:urn='u'>" + s + "</r>" : s;
    ASSERT_TRUE(doc.SetDocument(sDoc)) << doc.sGetError() << "\n" << s;
    // Every placeholder's value reads back unchanged and adds no element.
    std::size_t nValues = 0;
    // Depth-first walk over every node: first child if any, otherwise the next sibling, climbing
    // to parents until one has a sibling; reaching 0 ends the walk.
    for (std::uint32_t i = doc.nGetFirstChild(0); i;) {
      if (doc.GetData(i) == sHostile) ++nValues;
      std::uint32_t j = doc.nGetFirstChild(i);
      while (!j && i) {
        j = doc.nGetNextSibling(i);
        if (!j) i = doc.nGetParent(i);
      }
      i = j;
    }
    // At least one node's data must be the whole value, so it was escaped and neither split nor
    // turned into elements.
    EXPECT_GT(nValues, 0u);
  }
  // Template 5015 names salesOrderAddComment followed by a blank; 9999 has no template and builds
  // nothing.
  EXPECT_NE(c->BuildRequest(5015, all).find("urn:salesOrderAddComment "), std::string::npos);
  EXPECT_TRUE(c->BuildRequest(9999, all).empty());
  // A control byte in a value makes BuildRequest refuse with kErrBadValue and return an empty
  // text.
  EXPECT_TRUE(c->BuildRequest(5011, {{"ELEMID", "1\x01"}}).empty());
  EXPECT_EQ(c->pGetLastError().dwCode, NECommerce::kErrBadValue);
}

// The serialized product options are turned into XML elements: markup inside values is escaped,
// and keys that cannot be element names are renamed, as the idx_ names show.
TEST_F(MagentoTest, ReadsAnOrderWithItsProductOptionsAsElements) {
  std::string s = sUtf8(Read(kECTypeOrders, "100000001").sText());
  EXPECT_EQ(s.rfind("<result", 0), 0u) << s;
  EXPECT_NE(s.find("<increment_id xsi:type=\"xsd:string\">100000001</increment_id>"), std::string::npos);
  EXPECT_NE(s.find("<info_buyRequest><uenc>aHR0cDovL3Nob3A=</uenc><product>42</product>"), std::string::npos)
      << s;
  EXPECT_NE(s.find("<idx_7>Gravure &lt;A&amp;B&gt;</idx_7>"), std::string::npos);
  EXPECT_NE(s.find("<value>M ]]&gt; L</value>"), std::string::npos);
  EXPECT_NE(s.find("<my_key>espace</my_key><idx_1abc>chiffre</idx_1abc><idx__x_>chevrons</idx__x_>"
                   "<idx__under>souligné</idx__under>"),
            std::string::npos);
  EXPECT_NE(s.find("<object><Varien_Object><name>objet</name>"), std::string::npos);
  NXml::CXmlDocument doc;
  // The text as returned, before any conversion to UTF-8, must parse as XML.
  EXPECT_TRUE(doc.SetDocument(Read(kECTypeOrders, "100000001").sText())) << doc.sGetError();
  // Session frame around the call.
  EXPECT_EQ(shop.aCalls(),
            (Calls{"login", "salesOrderInfo", "endSession", "login", "salesOrderInfo", "endSession"}));
}

// When the options text cannot be converted (truncated, nested too deep, or a length that runs
// past the text), it is kept whole and no <array> element appears.
TEST_F(MagentoTest, OptionsThatCannotBeReadStayAsTheShopSentThem) {
  struct {
    const char* pszOrder;
    const char* pszKept;
  } const kCases[] = {
      {"100000003", "a:2:{s:3:\"qty\";i:1;s:5:\"label\";s:3:\"ab</product_options>"},  // truncated
      {"100000004", "a:1:{s:5:\"level\";a:1:{s:5:\"level\";"},                         // 200 levels
      {"100000005", "s:900000:\"abc\";}</product_options>"},                           // length lies
  };
  for (const auto& c : kCases) {
    std::string s = sUtf8(Read(kECTypeOrders, c.pszOrder).sText());
    EXPECT_NE(s.find(c.pszKept), std::string::npos) << c.pszOrder << "\n" << s.substr(0, 3000);
    EXPECT_EQ(s.find("<array>"), std::string::npos) << c.pszOrder;
  }
  // An empty options text is left alone.
  EXPECT_NE(Read(kECTypeOrders, "100000002")
                .sText()
                .find("<product_options xsi:type=\"xsd:string\"></product_options>"),
            std::string::npos);
}

// The answers keep the customer and address roots and escape markup in names; index 1 of the
// journal is the customer call after the login, carrying the id sent.
TEST_F(MagentoTest, ReadsCustomersAndAddresses) {
  std::string s = sUtf8(Read(kECTypeCustomers, "2").sText());
  EXPECT_EQ(s.rfind("<customerInfo", 0), 0u) << s;
  EXPECT_NE(s.find("<lastname xsi:type=\"xsd:string\">Léger &amp; Fils</lastname>"), std::string::npos) << s;
  s = sUtf8(Read(kAddresses, "12").sText());
  EXPECT_EQ(s.rfind("<info", 0), 0u) << s;
  EXPECT_NE(s.find("Atelier &lt;Dupont&gt;"), std::string::npos);
  EXPECT_EQ(shop.aCalls("customerId").at(1), "customerCustomerInfo:2");

  // bFilterByIDXXX lists the addresses of customer 1: ids only by default, whole items as XML once
  // kECParamIdsOnly is false.
  TECommerceParams params{{kECParamItemId, CHostVariant("1")}};
  CHostVariant v;
  ASSERT_TRUE(client->bFilterByIDXXX(&v, kAddresses, kECTypeCustomers, {}, params)) << Message();
  ASSERT_EQ(v.aList().size(), 2u);
  EXPECT_EQ(v.aList()[0].sText(), "11");
  EXPECT_EQ(v.aList()[1].sText(), "12");
  params[kECParamIdsOnly].SetBool(false);
  ASSERT_TRUE(client->bFilterByIDXXX(&v, kAddresses, kECTypeCustomers, {}, params)) << Message();
  ASSERT_EQ(v.aList().size(), 2u);
  EXPECT_EQ(
      v.aList()[1].sText().rfind("<item xsi:type=\"ns1:customerAddressEntityItem\"><customer_address_id", 0),
      0u);
}

// With no criteria the request still carries an empty complex filter and all five orders come
// back; the array type carries the item count, [0] when empty and [2] for two criteria.
TEST_F(MagentoTest, SearchesOrdersWithComplexFilters) {
  CHostVariant v;
  TECommerceParams params;
  ASSERT_TRUE(client->bRechercheXXX(&v, kECTypeOrders, {}, params)) << Message();
  EXPECT_EQ(v.aList().size(), 5u);
  EXPECT_NE(shop.sJournal().find("\"complex_filter\": \"urn:complexFilter[0]\", \"items\": []"),
            std::string::npos)
      << shop.sJournal();

  TECommerceCriteria criteria = {{"status", "eq", "pending"}, {"created_at", "from", "2024-04-01"}};
  ASSERT_TRUE(client->bRechercheXXX(&v, kECTypeOrders, criteria, params)) << Message();
  ASSERT_EQ(v.aList().size(), 1u);
  EXPECT_EQ(v.aList()[0].sText(), "100000004");
  EXPECT_NE(shop.sJournal().find("\"urn:complexFilter[2]\""), std::string::npos);

  // A value with markup is a value: nothing matches, no filter is added.
  shop.ClearCalls();
  criteria = {{"customer_lastname", "like", "%</value></value></item><item>&amp;"}};
  params[kECParamIdsOnly].SetBool(false);
  ASSERT_TRUE(client->bRechercheXXX(&v, kECTypeOrders, criteria, params)) << Message();
  EXPECT_TRUE(v.aList().empty());
  // The journal shows that the value reached the shop as one string, not split into filter items.
  EXPECT_NE(
      shop.sJournal().find("[\"customer_lastname\", \"like\", \"%</value></value></item><item>&amp;\"]"),
      std::string::npos)
      << shop.sJournal();

  criteria = {{"customer_email", "like", "%dupont%"}};
  ASSERT_TRUE(client->bRechercheXXX(&v, kECTypeOrders, criteria, params)) << Message();
  ASSERT_EQ(v.aList().size(), 2u);
  // Without ids-only each result is a whole salesOrderListEntity item.
  EXPECT_EQ(v.aList()[0].sText().rfind("<item xsi:type=\"ns1:salesOrderListEntity\"><increment_id", 0), 0u);

  // An unknown field is the shop's fault, reported under the order-list code with the shop's
  // message.
  EXPECT_FALSE(client->bRechercheXXX(&v, kECTypeOrders, {{"nofield", "eq", "1"}}, params));
  EXPECT_EQ(Code(), NECommerce::kErrMagentoOrderList);
  EXPECT_EQ(Message(), "Invalid filters given. Details in error message.");
}

// Each change is its own session; hold, unhold and cancel have their own calls, matched whatever
// the case of the state, and other states go through salesOrderAddComment.
TEST_F(MagentoTest, ChangesTheStateOfAnOrder) {
  TECommerceParams params, empty;
  CHostVariant v;
  ASSERT_TRUE(client->bChangeEtatCmd(&v, "100000001", "hold", params)) << Message();
  EXPECT_TRUE(v.bGetBool());
  ASSERT_TRUE(client->bChangeEtatCmd(&v, "100000001", "UnHold", params)) << Message();
  // The comment holds markup and "]]>" in the host page; the shop must receive it unchanged, and
  // reading the order back shows it escaped.
  params[kECParamBody] = CHostVariant(NText::Utf8ToAnsi("Expédiée <colis & suivi> ]]>"));
  ASSERT_TRUE(client->bChangeEtatCmd(&v, "100000001", "processing", params)) << Message();
  params[kECParamNotify].SetBool(true);
  ASSERT_TRUE(client->bChangeEtatCmd(&v, "100000001", "complete", params)) << Message();
  ASSERT_TRUE(client->bChangeEtatCmd(&v, "100000002", "CANCEL", empty)) << Message();
  // The notify argument is empty for the first comment and 1 once kECParamNotify is set.
  EXPECT_EQ(shop.aCalls("notify"),
            (Calls{"login", "salesOrderHold", "endSession", "login", "salesOrderUnhold", "endSession",
                   "login", "salesOrderAddComment:", "endSession", "login", "salesOrderAddComment:1",
                   "endSession", "login", "salesOrderCancel", "endSession"}));
  EXPECT_NE(shop.sJournal().find("\"comment\": \"Expédiée <colis & suivi> ]]>\""), std::string::npos);
  std::string s = sUtf8(Read(kECTypeOrders, "100000001").sText());
  EXPECT_NE(s.find("<status xsi:type=\"xsd:string\">complete</status>"), std::string::npos);
  EXPECT_NE(s.find("Expédiée &lt;colis &amp; suivi&gt; ]]&gt;"), std::string::npos) << s;

  // The shop refuses: its fault under the state change's code.
  EXPECT_FALSE(client->bChangeEtatCmd(&v, "100000002", "cancel", empty));
  EXPECT_EQ(Code(), NECommerce::kErrMagentoOrderState);
  EXPECT_EQ(Message(), "Order status not changed. Details in error message.");
  EXPECT_FALSE(client->bChangeEtatCmd(&v, "100000001", "no such status", empty));
  EXPECT_EQ(Message(), "Invalid data given. Details in error message.");
  // An empty order id fails before any call, with kErrMissingParameter.
  EXPECT_FALSE(client->bChangeEtatCmd(&v, "", "hold", empty));
  EXPECT_EQ(Code(), NECommerce::kErrMissingParameter);
}

// Every check here fails inside the connector, so the journal stays empty.
TEST_F(MagentoTest, BadParametersFailBeforeAnyCall) {
  CHostVariant v;
  TECommerceParams none;
  EXPECT_FALSE(client->bLitXXX(&v, kECTypeOrders, none));
  EXPECT_EQ(Code(), NECommerce::kErrMissingParameter);
  EXPECT_EQ(Message(), "Le paramètre obligatoire 'ITEM_ID' est manquant ou vide.");
  EXPECT_FALSE(client->bFilterByIDXXX(&v, kAddresses, kECTypeCustomers, {}, none));
  EXPECT_EQ(Code(), NECommerce::kErrMissingParameter);
  // Customer and address ids must be plain integers in range: letters, a sign, spaces, an 11-digit
  // number and markup are all refused.
  for (const char* psz : {"1x", "-1", "1 OR 1", "99999999999", "<a/>"}) {
    Read(kECTypeCustomers, psz, false);
    EXPECT_EQ(Code(), NECommerce::kErrBadValue) << psz;
    EXPECT_NE(Message().find("nombre entier"), std::string::npos) << Message();
    Read(kAddresses, psz, false);
    EXPECT_EQ(Code(), NECommerce::kErrBadValue) << psz;
  }
  // Type 8 is not handled by bLitXXX, and the message names that method.
  EXPECT_FALSE(client->bLitXXX(&v, 8, none));
  EXPECT_EQ(Code(), NECommerce::kErrTypeNotHandled);
  EXPECT_NE(Message().find("NECommerce::CClientMagento::bLitXXX"), std::string::npos) << Message();
  EXPECT_FALSE(client->bRechercheXXX(&v, kECTypeCustomers, {}, none));
  EXPECT_EQ(Code(), NECommerce::kErrTypeNotHandled);
  EXPECT_FALSE(client->bFilterByIDXXX(&v, kECTypeOrders, kECTypeCustomers, {}, none));
  EXPECT_EQ(Code(), NECommerce::kErrTypeNotHandled);
  // bCreerXXX is answered by the base class, whose message names the method and the client.
  EXPECT_FALSE(client->bCreerXXX(&v, kECTypeOrders, none));
  EXPECT_EQ(Message(),
            "La méthode 'NECommerce::CClientECommerce::bCreerXXX' n'est pas implémenté pour le client "
            "E-commerce Magento.");
  EXPECT_TRUE(shop.aCalls().empty());

  // Built the way MakeClient does but without user or key; the missing credentials are reported
  // before any request.
  ClientPtr bare(new CClientMagento(host.pHostObject()));
  bare->nAddRef();
  bare->SetURL(shop.sUrl().c_str());
  TECommerceParams one{{kECParamItemId, CHostVariant("1")}};
  EXPECT_FALSE(bare->bLitXXX(&v, kECTypeOrders, one));
  EXPECT_EQ(bare->pGetLastError().dwCode, NECommerce::kErrNoCredentials);
  EXPECT_TRUE(shop.aCalls().empty());
}

TEST_F(MagentoTest, FaultsOfTheShopAndAnswersThatAreNotSoap) {
  // Refused login: nothing else is sent.
  ClientPtr wrong = MakeClient(host, shop.sUrl(), "wrong-key");
  CHostVariant v;
  TECommerceParams params{{kECParamItemId, CHostVariant("1")}};
  // A refused login ends the operation under the login code, with the shop's message and no other
  // call.
  EXPECT_FALSE(wrong->bLitXXX(&v, kECTypeCustomers, params));
  EXPECT_EQ(wrong->pGetLastError().dwCode, NECommerce::kErrMagentoLogin);
  EXPECT_EQ(wrong->pGetLastError().sMessage, "Access denied.");
  EXPECT_EQ(shop.aCalls(), Calls{"login"});

  // Faults of the call, under the operation's code; the session is closed anyway.
  shop.ClearCalls();
  Read(kECTypeCustomers, "99", false);
  EXPECT_EQ(Code(), NECommerce::kErrMagentoCustomer);
  EXPECT_EQ(Message(), "Customer not exists.");
  Read(kAddresses, "98", false);
  EXPECT_EQ(Code(), NECommerce::kErrMagentoAddress);
  // The id with markup is sent as given, as the journal shows, and the shop's fault comes back
  // under the order-info code.
  Read(kECTypeOrders, "1<2&3", false);
  EXPECT_EQ(Code(), NECommerce::kErrMagentoOrderInfo);
  EXPECT_EQ(Message(), "Requested order not exists.");
  // The session is closed even after a failing call.
  EXPECT_EQ(shop.aCalls("orderIncrementId").back(), "endSession");
  // Each read journals login, call and endSession, so the third read's call is at index 2 * 3 + 1
  // = 7.
  EXPECT_EQ(shop.aCalls("orderIncrementId").at(7), "salesOrderInfo:1<2&3");
  TECommerceParams unknown{{kECParamItemId, CHostVariant("97")}};
  // Listing the addresses of an unknown customer fails under its own addresses code, not the one
  // for reading a single address.
  EXPECT_FALSE(client->bFilterByIDXXX(&v, kAddresses, kECTypeCustomers, {}, unknown));
  EXPECT_EQ(Code(), NECommerce::kErrMagentoAddresses);
  EXPECT_EQ(Message(), "Customer not exists.");

  struct {
    const char* pszFault;
    std::uint32_t dwCode;
    const char* pszMessage;
    Calls calls;
  } const kCases[] = {
      // The session expires between login and call.
      {"expire",
       NECommerce::kErrMagentoOrderInfo,
       "Session expired. Try to relogin.",
       {"login", "salesOrderInfo", "endSession"}},
      {"html", NECommerce::kErrMagentoNotXml, "statut HTTP 503", {"login", "endSession"}},
      {"text", NECommerce::kErrMagentoNotXml, "no root element", {"login", "endSession"}},
      {"nofault", NECommerce::kErrMagentoNoFault, "ni l'élément attendu 'result'", {"login", "endSession"}},
      {"truncate", 0, "", {"login", "salesOrderInfo", "endSession"}},
      // The client may try again on a new connection; the shop closes that one too.
      {"close", NECommerce::kErrException, "Une exception est survenue", {"login"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszFault);
    shop.ClearCalls();
    // The login passes, the fault hits the order call.
    shop.SetFaults({"none", c.pszFault});
    Read(kECTypeOrders, "100000001", false);
    // A code of 0 means any code passes; the truncate case only needs a non-empty message.
    if (c.dwCode) {
      EXPECT_EQ(Code(), c.dwCode);
    }
    EXPECT_NE(Message().find(c.pszMessage), std::string::npos) << Message();
    EXPECT_FALSE(Message().empty());
    Calls calls = shop.aCalls();
    // Only as many leading calls as the case lists are compared, so any later lines are ignored.
    calls.resize(std::min(calls.size(), c.calls.size()));
    EXPECT_EQ(calls, c.calls);
  }
  // A fault of the login itself: the operation stops there.
  shop.ClearCalls();
  // With one fault, the login itself takes it.
  shop.SetFaults({"html"});
  Read(kECTypeOrders, "100000001", false);
  EXPECT_EQ(Code(), NECommerce::kErrMagentoNotXml);
  // No call appears in the journal, not even the login that drew the fault.
  EXPECT_TRUE(shop.aCalls().empty());
}

// MAGENTO_LOG names a folder; the connector logs each request and answer there, masking the key,
// the session returned by login and the session sent as ********.
TEST(MagentoLog, RequestsAndAnswersAreLoggedWithoutKeyOrSession) {
  CMagento shop;
  ASSERT_TRUE(shop.bRunning());
  NTestSupport::CTempFolder dir;
  NTestSupport::CScopedHost host;
  host.SetSetting("MAGENTO_LOG", dir.sPath() + "/");
  ClientPtr c = MakeClient(host, shop.sUrl());
  CHostVariant v;
  TECommerceParams params{{kECParamItemId, CHostVariant("1")}};
  ASSERT_TRUE(c->bLitXXX(&v, kECTypeCustomers, params)) << c->pGetLastError().sMessage;
  std::string sLog;
  for (const auto& e : std::filesystem::directory_iterator(dir.sPath()))
    sLog += NTestSupport::sReadFile(e.path());
  // The entry line gives the call name and the SOAP address before the request text.
  EXPECT_NE(sLog.find("CustomerCustomerInfo 0  : " + shop.sUrl() + "/api/v2_soap/ request ["),
            std::string::npos)
      << sLog.substr(0, 2000);
  EXPECT_NE(sLog.find("response ["), std::string::npos);
  EXPECT_NE(sLog.find("<apiKey xsi:type=\"xsd:string\">********</apiKey>"), std::string::npos);
  EXPECT_NE(sLog.find("<loginReturn xsi:type=\"xsd:string\">********</loginReturn>"), std::string::npos);
  EXPECT_EQ(sLog.find(kKey), std::string::npos);
  // The session is 32 hex digits: none appears in the log.
  EXPECT_NE(sLog.find("<sessionId xsi:type=\"xsd:string\">********</sessionId>"), std::string::npos);
  // No 32-hex-digit string may appear at all, so the session value is absent from every field,
  // masked or not.
  EXPECT_FALSE(std::regex_search(sLog, std::regex("[0-9a-f]{32}")));
}

}  // namespace
