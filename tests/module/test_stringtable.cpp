/*
 * Checks the resource string table. Texts are looked up by number and converted to the current
 * ANSI code page. They are cached, so a repeated call returns the same pointer, and an unknown
 * number gives null. The tests also cover the host flag that swaps the product name and the change
 * of line breaks into CRLF. A code page switch gives a new conversion, while the text cached under
 * 1252 stays at its old address.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/codepage.h"
#include "resources/stringtable.h"

// Texts are stored in UTF-8 and handed out in the ANSI code page (1252).
TEST(StringTable, LoadsAnsiTextByNumber) {
  const char* psz = NResources::pszLoadString(7004);
  ASSERT_NE(psz, nullptr);
  EXPECT_NE(std::string(psz).find("La cl\xE9 int\xE9gr\xE9"
                                  "e"),
            std::string::npos);
  EXPECT_EQ(NResources::pszLoadString(7004), psz);  // cached: the same pointer
  EXPECT_EQ(NResources::pszLoadString(1), nullptr);
  EXPECT_EQ(NResources::pModuleResources()->pfnLoadString(7002),
            std::string("Version du module trop ancienne"));
}

TEST(StringTable, ProductNameReplacedUnderHostFlag) {
  const char* pszPlain = NResources::pszLoadString(7001);
  ASSERT_NE(pszPlain, nullptr);
  EXPECT_EQ(std::string(pszPlain), "Module WEBSERVICE de QUIRN");
  NResources::SetReplaceProductName(true);
  EXPECT_EQ(std::string(NResources::pszLoadString(7001)), "Module WEBSERVICE de KELD Builder");
  NResources::SetReplaceProductName(false);
  EXPECT_EQ(std::string(pszPlain), "Module WEBSERVICE de QUIRN");  // earlier pointers stay valid
}

TEST(StringTable, LineBreaksBecomeCrLf) {
  const char* psz = NResources::pszLoadString(7006);
  ASSERT_NE(psz, nullptr);
  std::string s = psz;
  EXPECT_NE(s.find("\r\n"), std::string::npos);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\n') {
      // Each LF must come right after a CR; i > 0 keeps the first character from reading before
      // the string.
      EXPECT_TRUE(i > 0 && s[i - 1] == '\r');
    }
  }
}

TEST(StringTable, FollowsTheAnsiCodePage) {
  const char* psz1252 = NResources::pszLoadString(7004);
  // 65001 is the UTF-8 code page, so the same text now comes back with two-byte accents.
  NText::SetAnsiCodePage(65001);
  std::string sUtf8 = NResources::pszLoadString(7004);
  NText::SetAnsiCodePage(NText::kCodePage1252);
  EXPECT_NE(sUtf8.find("La cl\xC3\xA9 int\xC3\xA9gr\xC3\xA9"
                       "e"),
            std::string::npos);
  // Back on 1252, the text cached before the switch is handed out again at the same address.
  EXPECT_EQ(NResources::pszLoadString(7004), psz1252);
}
