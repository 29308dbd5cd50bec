// The shared base and the pieces that need no shop: the resource table,
// settings, addresses, the unsupported operations, multipart bodies, the
// checks of identifiers and filter values, and the reading of answers.
#include <gtest/gtest.h>

#include <fstream>

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/ecommerceresources.h"
#include "ecommerce/prestashopanswer.h"
#include "ecommerce/prestashoptarget.h"
#include "tests/ecommerce/shoptest.h"

using namespace NECommerce;
using NShopTest::MakeClient;

TEST(ResourceTable, RowsAndOperationBits) {
  int n499 = 0, n497 = 0;
  for (std::uint32_t t = 1; t <= 38; ++t) {
    const SResourceType* p = pResourceType(t);
    ASSERT_NE(p, nullptr) << t;
    EXPECT_EQ(p->nType, t);
    n499 += p->dwOperations == 499;
    n497 += p->dwOperations == 497;
  }
  EXPECT_EQ(n499 + n497, 36);
  EXPECT_EQ(pResourceType(9)->dwOperations, 242u);
  EXPECT_EQ(pResourceType(23)->dwOperations, 240u);
  EXPECT_EQ(pResourceType(14)->svPlural, "stock_mvts");
  EXPECT_EQ(pResourceType(37)->svPath, "order_slip");
  EXPECT_EQ(pResourceType(37)->svPlural, "order_slips");
  EXPECT_EQ(pResourceType(0), nullptr);
  EXPECT_EQ(pResourceType(39), nullptr);
}

TEST(ClientBase, HttpConfigNeedsCredentialsAndKeepsCertificateChecks) {
  NTestSupport::CScopedHost host;
  // Both settings are stored before MakeClient because the connector reads host settings when it
  // is made. The CA path does not have to exist for the config to be built.
  host.SetSetting("PRESTASHOP_CAFILE", "/nonexistent/ca.pem");
  host.SetSetting("PRESTASHOP_TIMEOUT", "7");
  auto p = MakeClient(host, "http://127.0.0.1:1");
  p->SetSetting(1, static_cast<const char*>(nullptr));  // null counts as empty text
  SECommerceHttpConfig config;
  // The config builds because MakeClient set the key. Certificate checks stay on when a CA file is
  // given, and the timeout setting "7" becomes seven seconds.
  EXPECT_TRUE(p->bInitHttpConfig(&config));
  EXPECT_TRUE(config.bValidateCertificates);
  EXPECT_EQ(config.sCaFile, "/nonexistent/ca.pem");
  EXPECT_EQ(config.timeout, std::chrono::seconds(7));

  NTestSupport::CScopedHost bare;
  // This object is made without MakeClient, so no key is ever set. The single nAddRef gives it one
  // reference, which the nRelease at the end must bring to zero.
  auto* pEmpty = new CClientPrestashop(bare.pHostObject());
  pEmpty->nAddRef();
  EXPECT_FALSE(pEmpty->bInitHttpConfig(&config));
  EXPECT_EQ(pEmpty->pGetLastError().dwCode, kErrNoCredentials);
  EXPECT_EQ(NShopTest::sUtf8(pEmpty->pGetLastError().sMessage),
            "Les informations d'identifications sont vides.");
  // Missing credentials fail before any network access.
  TECommerceParams params{{kECParamItemId, CHostVariant("1")}};
  CHostVariant v;
  // An item id is given so that the credentials check is the only one that can fail.
  EXPECT_FALSE(pEmpty->bLitXXX(&v, 2, params));
  EXPECT_EQ(pEmpty->pGetLastError().dwCode, kErrNoCredentials);
  // Only EXPECT checks lie between nAddRef and this line, and they do not return, so a failed
  // check still reaches the release.
  EXPECT_EQ(pEmpty->nRelease(), 0u);
}

TEST(ClientBase, AddressLosesOneTrailingSlash) {
  NTestSupport::CScopedHost host;
  // Spaces are trimmed and then exactly one trailing slash is removed. That is why "//" below
  // keeps one slash.
  auto p = MakeClient(host, "  http://shop.example/  ");
  EXPECT_EQ(p->sShopUrl(), "http://shop.example");
  p->SetURL(std::string("http://shop.example//"));
  EXPECT_EQ(p->sShopUrl(), "http://shop.example/");
  // A variant that holds the address is trimmed the same way as a plain string.
  CHostVariant v("https://b.example/");
  p->SetURL(&v);
  EXPECT_EQ(p->sShopUrl(), "https://b.example");
  EXPECT_EQ(p->nGetVersion(), 3u);
  EXPECT_STREQ(p->pszGetName(), "Prestashop");
}

TEST(ClientBase, UnsupportedOperationsNameMethodAndConnector) {
  NTestSupport::CScopedHost host;
  auto p = MakeClient(host, "http://127.0.0.1:1");
  TECommerceParams params;
  CHostVariant v;
  // The message names the base class method and the connector that lacks it.
  EXPECT_FALSE(p->bChangeEtatCmd(&v, "1", "2", params));
  EXPECT_EQ(p->pGetLastError().dwCode, kErrNotImplemented);
  EXPECT_EQ(NShopTest::sUtf8(p->pGetLastError().sMessage),
            "La méthode 'NECommerce::CClientECommerce::bChangeEtatCmd' n'est pas implémenté pour le client "
            "E-commerce Prestashop.");
  // GetLastError fills a copy with the same error that pGetLastError exposes.
  SECommerceError copy;
  p->GetLastError(&copy);
  EXPECT_EQ(copy.sMessage, p->pGetLastError().sMessage);

  // Types without the operation, or outside the table.
  struct {
    std::uint32_t nType;
    // Lambdas without captures convert to this plain function pointer, so each case can carry its
    // call in a const table.
    bool (*pfn)(CClientPrestashop&, CHostVariant&, std::uint32_t);
  } const kCases[] = {
      {2,
       [](CClientPrestashop& c, CHostVariant& o, std::uint32_t t) {
         TECommerceParams pr{{kECParamItemId, CHostVariant("1")}};
         return c.bFilterByIDXXX(&o, t, 1, {}, pr);
       }},
      {23,
       [](CClientPrestashop& c, CHostVariant& o, std::uint32_t t) {
         TECommerceParams pr;
         return c.bRechercheXXX(&o, t, {}, pr);
       }},
      {9,
       [](CClientPrestashop& c, CHostVariant& o, std::uint32_t t) {
         TECommerceParams pr;
         return c.bInitCreateXXX(&o, t, pr);
       }},
      {99,
       [](CClientPrestashop& c, CHostVariant& o, std::uint32_t t) {
         TECommerceParams pr;
         return c.bLitXXX(&o, t, pr);
       }},
  };
  for (const auto& c : kCases) {
    EXPECT_FALSE(c.pfn(*p, v, c.nType));
    // Both kinds of failure give kErrTypeNotHandled: a type whose row lacks the operation, and a
    // number outside 1 to 38 such as 99.
    EXPECT_EQ(p->pGetLastError().dwCode, kErrTypeNotHandled) << c.nType;
    // The message carries the type number. For the last case it contains "Le type de ressource 99
    // n'est pas".
    EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage)
                  .find("Le type de ressource " + std::to_string(c.nType) + " n'est pas"),
              std::string::npos);
    EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("client E-commerce Prestashop"),
              std::string::npos);
  }
  // Orders (1) have no filter row for products (8).
  TECommerceParams pr{{kECParamItemId, CHostVariant("1")}};
  // Type 1 does have a filter row for owner type 2 (see FilterByOwner), but it has none for owner
  // type 8.
  EXPECT_FALSE(p->bFilterByIDXXX(&v, 1, 8, {}, pr));
  EXPECT_EQ(p->pGetLastError().dwCode, kErrTypeNotHandled);
}

TEST(ClientBase, RequiredParametersAreNamed) {
  NTestSupport::CScopedHost host;
  auto p = MakeClient(host, "http://127.0.0.1:1");
  CHostVariant v;
  TECommerceParams params;
  // With no ITEM_ID at all, the read fails before any request. The message names the parameter by
  // its host name.
  EXPECT_FALSE(p->bLitXXX(&v, 2, params));
  EXPECT_EQ(p->pGetLastError().dwCode, kErrMissingParameter);
  EXPECT_EQ(NShopTest::sUtf8(p->pGetLastError().sMessage),
            "Le paramètre obligatoire 'ITEM_ID' est manquant ou vide.");
  // An ITEM_ID set to empty text counts as missing too; here this is checked through delete.
  params[kECParamItemId] = CHostVariant("");
  EXPECT_FALSE(p->bSupprimerXXX(&v, 2, params));
  EXPECT_EQ(p->pGetLastError().dwCode, kErrMissingParameter);
  params[kECParamItemId] = CHostVariant("1");
  // Once ITEM_ID is present, modify moves on and requires BODY.
  EXPECT_FALSE(p->bModifierXXX(&v, 2, params));
  EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("'BODY'"), std::string::npos);
  // Create needs no ITEM_ID but does need BODY. For type 9 it also needs PARENT_ID.
  EXPECT_FALSE(p->bCreerXXX(&v, 9, params));
  EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("'BODY'"), std::string::npos);
  params[kECParamBody] = CHostVariant("/tmp/x.png");
  EXPECT_FALSE(p->bCreerXXX(&v, 9, params));
  // With BODY set, the missing PARENT_ID is what the message names. So BODY is checked first.
  EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("'PARENT_ID'"), std::string::npos);
}

TEST(Multipart, OnePlainPart) {
  NTestSupport::CScopedHost host;
  auto p = MakeClient(host, "http://127.0.0.1:1");
  std::string sBody, sType;
  // The last argument is the byte limit for file parts; the file cases below exceed it by passing
  // 4.
  ASSERT_TRUE(p->BuildMultipart({{"ps_method", CHostVariant("PUT")}}, sBody, sType, 1000));
  ASSERT_EQ(sType.rfind("multipart/form-data; boundary=", 0), 0u);
  // "multipart/form-data; boundary=" is 30 characters long, so the rest of the content type is the
  // boundary.
  std::string sBoundary = sType.substr(30);
  // Only the leading 27 dashes of the boundary are fixed by this test.
  EXPECT_EQ(sBoundary.rfind(std::string(27, '-'), 0), 0u);
  // The part opens with "--" and the boundary, then its header, a blank line and the value. The
  // body closes with the boundary followed by "--".
  EXPECT_EQ(sBody, "--" + sBoundary +
                       "\r\nContent-Disposition: form-data; name=\"ps_method\"\r\n\r\nPUT\r\n--" + sBoundary +
                       "--\r\n");
}

TEST(Multipart, FilesSendTheirBaseNameQuotedAndBytesTheirType) {
  NTestSupport::CScopedHost host;
  NTestSupport::CTempFolder dir;
  // The file name holds a double quote, which must not end the quoted filename in the part header.
  std::string sPath = dir / "a\"b.png";
  NTestSupport::bWriteFile(sPath, "\x89PNG-data");
  auto p = MakeClient(host, "http://127.0.0.1:1");
  CHostVariant vFile;
  // A variant set to a file is sent as that file's contents, named by its base name only.
  vFile.SetFile(sPath, {}, false);
  CHostVariant vBytes;
  // Raw bytes carry no file name. Their part gets the field name with ".gif" and the type
  // image/gif.
  vBytes.SetBytes("GIF89a", 6);
  std::string sBody, sType;
  ASSERT_TRUE(p->BuildMultipart({{"image", vFile}, {"other", vBytes}}, sBody, sType, 1000));
  // The quote in the file name is sent as %22, and the .png file goes out as image/png.
  EXPECT_NE(
      sBody.find("name=\"image\"; filename=\"a%22b.png\"\r\nContent-Type: image/png\r\n\r\n\x89PNG-data\r\n"),
      std::string::npos);
  EXPECT_EQ(sBody.find(dir.sPath()), std::string::npos);  // no local folder leaves the machine
  EXPECT_NE(sBody.find("filename=\"other.gif\"\r\nContent-Type: image/gif"), std::string::npos);

  // Too large or unreadable files fail without a body.
  EXPECT_FALSE(p->BuildMultipart({{"image", vFile}}, sBody, sType, 4));
  // The file holds 9 bytes, more than the 4-byte limit. No body is built and the message states
  // the limit.
  EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("dépasse la taille maximale de 4 octets"),
            std::string::npos);
  // A file that does not exist fails too, with a read error instead of a size error.
  vFile.SetFile(dir / "missing.png", {}, false);
  EXPECT_FALSE(p->BuildMultipart({{"image", vFile}}, sBody, sType, 1000));
  EXPECT_NE(NShopTest::sUtf8(p->pGetLastError().sMessage).find("Impossible de lire le fichier"),
            std::string::npos);
}

// Identifiers refuse empty text, "/", "..", backslash, brackets, "|", "," and line breaks. Filter
// values accept the path characters and the comma but refuse brackets, "|" and line breaks. Both
// accept spaces, accents, "%" and "?".
TEST(RequestTarget, IdentifiersAndFilterValuesThatWouldChangeTheRequestAreRefused) {
  struct {
    const char* psz;
    bool bIdentifier, bFilterValue;
  } const kCases[] = {
      {"12", true, true},    {"ABC-x_1", true, true}, {"", false, true},        {"1/2", false, true},
      {"..", false, true},   {"a..b", false, true},   {"1\\2", false, true},    {"[1]", false, false},
      {"1|2", false, false}, {"1,9", false, true},    {"a\r\nb", false, false}, {"Zoé Dupont", true, true},
      {"50%", true, true},   {"?x=1", true, true},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(bValidIdentifier(c.psz), c.bIdentifier) << c.psz;
    EXPECT_EQ(bValidFilterValue(c.psz), c.bFilterValue) << c.psz;
  }
  // A field name is refused when it holds "]" and "&".
  EXPECT_TRUE(bValidFieldName("id_customer"));
  EXPECT_FALSE(bValidFieldName("id]&x[1"));

  CRequestTarget t("images/products");
  // A segment is percent-encoded with upper-case hex, so "1 #?" becomes "1%20%23%3F" and stays one
  // path segment.
  t.AddSegment("1 #?");
  // Both the name and the value of a parameter are encoded, brackets and "|" included.
  t.AddParam("filter[id]", "[1|5]");
  // Raw text keeps its "=" and has only its brackets encoded, in lower-case hex, as the expected
  // text shows.
  t.AddRaw("sort=[id_DESC]");
  EXPECT_EQ(t.sText(), "images/products/1%20%23%3F?filter%5Bid%5D=%5B1%7C5%5D&sort=%5bid_DESC%5d");
}

TEST(Answers, ReadingTable) {
  NTestSupport::CScopedHost host;
  const std::string kXmlList =
      "<?xml version=\"1.0\"?><prestashop><customers><customer id=\"1\"/><customer "
      "id=\"7\"/></customers></prestashop>";
  struct {
    const char* pszName;
    std::string sAnswer;
    std::uint32_t dwCode;  // 0: success
    const char* pszInMessage;
  } const kCases[] = {
      {"xml list", kXmlList, 0, ""},
      {"json list", "{\"customers\":[{\"id\":1},{\"id\":7}]}", 0, ""},
      {"json empty list", " [] ", 0, ""},
      {"html page", "Service unavailable", kErrAnswerXml, "Service unavailable"},
      {"foreign root", "<html><body/></html>", kErrAnswerFormat, "l'élément 'prestashop' est manquant"},
      {"missing plural", "<prestashop><orders/></prestashop>", kErrAnswerFormat, "l'élément 'customers'"},
      {"cut document", "<prestashop><customers><customer id=\"1\"/><cus", kErrAnswerFormat,
       "Erreur de dialogue avec Prestashop"},
      {"invalid json", "{\"customers\":[", kErrAnswerFormat, "La réponse n'est pas un json valide."},
      {"json member missing", "{\"orders\":[]}", kErrAnswerFormat, "l'élément 'customers' est manquant"},
      {"xml errors",
       "<prestashop><errors><error><code>1</code><message>A</message></error><error><message>B"
       "</message></error></errors></prestashop>",
       kErrAnswerXml, "Erreur Prestashop : \r\nA\r\nB\r\n\r\nRetour de prestashop :\r\n<prestashop>"},
      {"json errors", "{\"errors\":[{\"code\":3,\"message\":\"Bad\"}]}", kErrAnswerFormat,
       "Erreur Prestashop : \r\nBad"},
      {"empty", "  ", kErrAnswerFormat, "'prestashop'"},
  };
  // The XML error row shows the layout: each shop message on its own line after "Erreur Prestashop
  // :", then the raw answer after "Retour de prestashop :". JSON errors give kErrAnswerFormat
  // instead of kErrAnswerXml.
  for (const auto& c : kCases) {
    std::vector<CHostVariant> a;
    SECommerceError err;
    // With the fourth argument true, each item is the record's id, whether the answer is XML or
    // JSON.
    bool bOk = bAnswerList(c.sAnswer, "customers", "customer", true, a, err);
    EXPECT_EQ(bOk, c.dwCode == 0) << c.pszName;
    EXPECT_EQ(err.dwCode, c.dwCode) << c.pszName;
    EXPECT_NE(NShopTest::sUtf8(err.sMessage).find(c.pszInMessage), std::string::npos)
        << c.pszName << ": " << NShopTest::sUtf8(err.sMessage);
    // The only rows that succeed and contain a 7 are the XML and JSON lists. Both must give ids 1
    // and 7 in that order.
    if (bOk && c.sAnswer.find("7") != std::string::npos) {
      ASSERT_EQ(a.size(), 2u) << c.pszName;
      EXPECT_EQ(a[1].sText(), "7");
    }
  }
}

TEST(Answers, RecordsAndWholeDocuments) {
  NTestSupport::CScopedHost host;
  SECommerceError err;
  std::string s;
  // For XML, a single record comes back as its own element, tags included.
  ASSERT_TRUE(bAnswerSingle("<prestashop><customer><id>3</id></customer></prestashop>", "customer", s, err));
  EXPECT_EQ(s, "<customer><id>3</id></customer>");
  // For JSON, it comes back as the member's object text, with the accented character kept.
  ASSERT_TRUE(bAnswerSingle("{\"customer\":{\"id\":3,\"n\":\"é\"}}", "customer", s, err));
  EXPECT_EQ(s, "{\"id\":3,\"n\":\"é\"}");
  EXPECT_FALSE(bAnswerSingle("{\"order\":{}}", "customer", s, err));
  EXPECT_EQ(err.dwCode, kErrAnswerFormat);
  // bAnswerWhole returns the document without its trailing newline.
  ASSERT_TRUE(bAnswerWhole("<prestashop><customer/></prestashop>\n", s, err));
  EXPECT_EQ(s, "<prestashop><customer/></prestashop>");
  std::vector<CHostVariant> a;
  // With ids only set to false, each item is the whole record element, children included.
  ASSERT_TRUE(
      bAnswerList("<prestashop><customers><customer><id>4</id><x>y</x></customer></customers></prestashop>",
                  "customers", "customer", false, a, err));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].sText(), "<customer><id>4</id><x>y</x></customer>");
}
