// PHP serialize() text into elements: the forms Magento stores in order
// items, keys that are no XML names, and text from a shop that lies.
#include <gtest/gtest.h>

#include "ecommerce/phpunserialize.h"
#include "xml/xmldocument.h"

namespace {

using namespace std::string_view_literals;
using NECommerce::bUnserializePhpToXml;

std::string Nested(std::size_t nDepth) {
  std::string s;
  for (std::size_t i = 0; i < nDepth; ++i) s += "a:1:{s:1:\"k\";";
  s += "i:1;";
  for (std::size_t i = 0; i < nDepth; ++i) s += "}";
  return s;
}

TEST(PhpUnserialize, ReadsEveryForm) {
  struct {
    std::string_view svIn;
    const char* pszXml;
  } const kCases[] = {
      {"s:5:\"hello\";"sv, "hello"},
      {"i:-42;"sv, "-42"},
      {"d:19.9;"sv, "19.9"},
      {"b:1;"sv, "1"},
      {"N;"sv, ""},
      {"a:0:{}"sv, "<array></array>"},
      {"a:2:{i:0;s:1:\"x\";i:1;b:0;}"sv, "<array><idx_0>x</idx_0><idx_1>0</idx_1></array>"},
      {"a:1:{s:3:\"qty\";a:1:{s:3:\"sku\";s:2:\"AB\";}}"sv, "<array><qty><sku>AB</sku></qty></array>"},
      {"O:8:\"stdClass\":1:{s:4:\"name\";s:1:\"n\";}"sv, "<stdClass><name>n</name></stdClass>"},
      {"a:1:{s:1:\"o\";O:3:\"Foo\":1:{s:1:\"p\";i:1;}}"sv, "<array><o><Foo><p>1</p></Foo></o></array>"},
      // Keys that are no XML names, private and protected properties.
      {"a:4:{s:6:\"my key\";i:1;s:3:\"<x>\";i:2;s:2:\"_u\";i:3;s:0:\"\";i:4;}"sv,
       "<array><my_key>1</my_key><idx__x_>2</idx__x_><idx__u>3</idx__u><idx_>4</idx_></array>"},
      {"O:1:\"C\":2:{s:4:\"\0C\0a\";i:1;s:4:\"\0*\0b\";i:2;}"sv, "<C><a>1</a><b>2</b></C>"},
      // Markup characters in values are escaped; byte lengths count UTF-8.
      {"a:1:{s:1:\"v\";s:7:\"<&]]>\xc3\xa9\";}"sv, "<array><v>&lt;&amp;]]&gt;\xc3\xa9</v></array>"},
      {"a:1:{s:1:\"v\";s:3:\"a\x01z\";}"sv, "<array><v>a?z</v></array>"},
      {"r:1;"sv, "1"},
      {"  a:0:{}\r\n"sv, "<array></array>"},
  };
  for (const auto& c : kCases) {
    std::string sXml, sError;
    EXPECT_TRUE(bUnserializePhpToXml(c.svIn, sXml, sError)) << c.svIn << ": " << sError;
    EXPECT_EQ(sXml, c.pszXml) << c.svIn;
    if (sXml.rfind("<", 0) == 0) {
      NXml::CXmlDocument doc(NXml::kModeUtf8);
      EXPECT_TRUE(doc.SetDocument(sXml, NXml::kCodePageUtf8)) << sXml;
    }
  }
}

TEST(PhpUnserialize, RefusesBrokenText) {
  struct {
    std::string sIn;
    const char* pszWhy;
  } const kCases[] = {
      {"", "value expected"},
      {"a:2:{s:3:\"qty\";i:1;s:5:\"label\";s:3:\"ab", "beyond the end"},  // truncated
      {"a:1:{s:4:\"note\";s:900000:\"abc\";}", "beyond the end"},         // length past the end
      {"s:2:\"abc\";", "does not match"},                                 // length too short
      {"a:99:{i:0;i:1;}", "beyond the end"},                              // count past the end
      {"a:1:{i:0;i:1;", "'}' expected"},
      {"a:1:{d:0.5;i:1;}", "integers or strings"},
      {"x:1;", "unknown value type"},
      {"i:;", "number expected"},
      {"i:1;i:2;", "text after the value"},
      {"C:3:\"Foo\":0:{}", "unknown value type"},
      {Nested(NECommerce::kMaxPhpDepth + 1), "nested too deeply"},
  };
  for (const auto& c : kCases) {
    std::string sXml = "kept", sError;
    EXPECT_FALSE(bUnserializePhpToXml(c.sIn, sXml, sError)) << c.sIn;
    EXPECT_EQ(sXml, "kept") << c.sIn;
    EXPECT_NE(sError.find(c.pszWhy), std::string::npos) << c.sIn << ": " << sError;
  }
}

TEST(PhpUnserialize, NestingUpToTheLimitAndLongInputWithoutRecursion) {
  std::string sXml, sError;
  ASSERT_TRUE(bUnserializePhpToXml(Nested(NECommerce::kMaxPhpDepth), sXml, sError)) << sError;
  EXPECT_EQ(sXml.find("<array><k><k>"), 0u);
  // A wide array is no deeper than one level.
  std::string sWide = "a:20000:{";
  for (int i = 0; i < 20000; ++i) sWide += "i:" + std::to_string(i) + ";a:0:{}";
  sWide += "}";
  sXml.clear();
  ASSERT_TRUE(bUnserializePhpToXml(sWide, sXml, sError)) << sError;
  EXPECT_NE(sXml.find("<idx_19999></idx_19999></array>"), std::string::npos);
}

}  // namespace
