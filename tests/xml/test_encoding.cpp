// Encodings: SetDocument and GetDocument between ANSI and UTF-8 modes, file
// loads (byte-order marks, declarations, meta charset, detection, NUL bytes)
// and saves, and the name tables.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "xml/xmldocument.h"
#include "xml/xmlencodingtable.h"

using NXml::CXmlDocument;

namespace {

// Writes the bytes to a file named after sName under testing::TempDir() and returns its path.
// Binary mode keeps NUL bytes and line ends as given. The unnamed stream closes at the end of the
// statement, so the file is complete before the path is used. A reused name overwrites the earlier
// file.
std::string sTempFile(const std::string& sName, const std::string& sBytes) {
  std::string sPath = testing::TempDir() + "xmltest_" + sName;
  std::ofstream(sPath, std::ios::binary) << sBytes;
  return sPath;
}

// Reads the whole file back in binary mode, so a saved file can be compared byte for byte.
std::string sFileBytes(const std::string& sPath) {
  std::ifstream f(sPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The second argument of SetDocument gives the code page of the text passed in. The document
// converts that text into its own mode (ANSI, windows-1252, by default) and records the conversion
// in sGetError. In both modes shown, GetDocument gives the text back as UTF-8.
TEST(XmlEncoding, SetDocumentConvertsToTheMode) {
  CXmlDocument ansi;
  // The two UTF-8 bytes C3 A9 become the single byte E9, so the text shrinks from 10 bytes to 9.
  ASSERT_TRUE(ansi.SetDocument("<a>\xC3\xA9</a>", NXml::kCodePageUtf8));
  EXPECT_EQ(ansi.sGetText(), "<a>\xE9</a>");
  EXPECT_EQ(ansi.sGetError(), "to windows-1252");
  std::string sOut;
  ansi.GetDocument(sOut);
  EXPECT_EQ(sOut, "<a>\xC3\xA9</a>");

  // kModeUtf8 keeps the text as UTF-8 inside the document, so ANSI input grows by one byte for
  // each byte of 0x80 or above.
  CXmlDocument utf8(NXml::kModeUtf8);
  ASSERT_TRUE(utf8.SetDocument("<a>\xE9</a>", NXml::kCodePageAnsi));
  EXPECT_EQ(utf8.sGetText(), "<a>\xC3\xA9</a>");
  utf8.GetDocument(sOut);
  EXPECT_EQ(sOut, "<a>\xC3\xA9</a>");

  // Same mode, or nothing beyond ASCII: no conversion, nothing recorded.
  ASSERT_TRUE(ansi.SetDocument("<a>\xE9</a>"));
  EXPECT_EQ(ansi.sGetText(), "<a>\xE9</a>");
  // The code page differs, but pure ASCII is the same in both, so nothing is converted. The
  // message left by the previous SetDocument is cleared as well.
  ASSERT_TRUE(ansi.SetDocument("<a>x</a>", NXml::kCodePageUtf8));
  EXPECT_EQ(ansi.sGetError(), "");
}

TEST(XmlEncoding, ConversionLossIsRecorded) {
  CXmlDocument doc;
  // The input holds a character that windows-1252 has no byte for. It becomes '?', and the message
  // gains the loss note.
  ASSERT_TRUE(doc.SetDocument("<a>\xCE\xA9</a>", NXml::kCodePageUtf8));
  EXPECT_EQ(doc.sGetText(), "<a>?</a>");
  EXPECT_EQ(doc.sGetError(), "to windows-1252 (chars lost in conversion!)");
}

// Latin-1 text as UTF-16 or UTF-32 code units, without a byte-order mark.
std::string sWide(const std::string& s, std::size_t nUnit, bool bBigEndian) {
  // Each character is placed in the lowest-order byte of an nUnit-byte unit, and the other bytes
  // stay zero. The character goes in the last byte for big-endian and in the first byte for
  // little-endian. Example: 'a' with nUnit 2 gives "\0a" big-endian and "a\0" little-endian.
  std::string sOut;
  for (char c : s) {
    std::string sUnit(nUnit, '\0');
    sUnit[bBigEndian ? nUnit - 1 : 0] = c;
    sOut += sUnit;
  }
  return sOut;
}

// nMode is passed to the constructor, and 0 yields the ANSI results ("to windows-1252"). sData is
// the data of the first top-level element.
struct SLoadCase {
  const char* pszComment;
  std::string sBytes;
  std::uint8_t nMode;
  std::string sData;   // data of the root element
  std::string sError;  // the result list as text
};

TEST(XmlEncoding, LoadDetectsTheEncoding) {
  // The explicit length of 16 (8 characters of 2 bytes each) is needed because the literal
  // contains NUL bytes, and the string would otherwise stop at the first one.
  const std::string sUtf16LE("<\0a\0>\0\xE9\0<\0/\0a\0>\0", 16);
  // The reported length counts the bytes of the file. The mark is included: 3 + 9 = 12, and 2 + 16
  // = 18. The extra 'x' gives 19. The unmarked wide cases are 47 × 2 = 94, 29 × 2 = 58 and 29 × 4
  // = 116. The unmarked UTF-16LE bytes do not start with "<?", so they are read as windows-1252
  // and their 8 zero bytes are dropped. The meta case expects no data because its root is html,
  // which holds only elements.
  const SLoadCase kCases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", 0, "\xE9", "BOM + UTF-8 length 12 to windows-1252"},
      {"UTF-16LE mark", "\xFF\xFE" + sUtf16LE, NXml::kModeUtf8, "\xC3\xA9",
       "BOM + UTF-16 length 18 to UTF-8"},
      {"UTF-16BE mark", std::string("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>", 18), 0, "\xE9",
       "BOM + UTF-16BE length 18 endian swap to windows-1252"},
      {"odd UTF-16", "\xFF\xFE" + sUtf16LE + "x", 0, "\xE9",
       "encoding UTF-16 adjustment error BOM + UTF-16 length 19 to windows-1252"},
      {"declaration", "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>", NXml::kModeUtf8, "\xC3\xA9",
       "iso-8859-1 length 51 to UTF-8"},
      {"meta charset",
       "<html><meta http-equiv=\"Content-Type\" content=\"text/html; "
       "charset=windows-1251\"/><a>\xE9</a></html>",
       NXml::kModeUtf8, "", "windows-1251 length 96 to UTF-8"},
      {"UTF-8 detected", "<a>\xC3\xA9</a>", 0, "\xE9",
       "UTF-8 length 9 (used UTF-8 detection) to windows-1252"},
      {"not UTF-8: ANSI", "<a>\xE9</a>", NXml::kModeUtf8, "\xC3\xA9", "windows-1252 length 8 to UTF-8"},
      {"NUL bytes removed", sUtf16LE, 0, "\xE9", "windows-1252 length 16 removed 8 nulls"},
      // Without a mark, "<?" tells UTF-16 or UTF-32 and their byte order.
      {"UTF-16LE declared, no mark", sWide("<?xml version='1.0' encoding='UTF-16'?><a>\xE9</a>", 2, false),
       NXml::kModeUtf8, "\xC3\xA9", "UTF-16 length 94 to UTF-8"},
      {"UTF-16BE, no mark", sWide("<?xml version='1.0'?><a>\xE9</a>", 2, true), 0, "\xE9",
       "UTF-16BE length 58 endian swap to windows-1252"},
      {"UTF-32LE, no mark", sWide("<?xml version='1.0'?><a>\xE9</a>", 4, false), NXml::kModeUtf8, "\xC3\xA9",
       "UTF-32 length 116 to UTF-8"},
      // A common export declares "utf-16" over UTF-8 bytes.
      {"UTF-8 declared as UTF-16", "<?xml version='1.0' encoding='utf-16'?><a>\xC3\xA9</a>", 0, "\xE9",
       "UTF-8 length 48 (used UTF-8 detection) to windows-1252"},
  };
  // Every case writes the same temp file, so the cases must run one after another. SCOPED_TRACE
  // names the failing case.
  for (const SLoadCase& c : kCases) {
    SCOPED_TRACE(c.pszComment);
    CXmlDocument doc(c.nMode);
    EXPECT_TRUE(doc.bLoad(sTempFile("load.xml", c.sBytes)));
    EXPECT_EQ(doc.sGetError(), c.sError);
    // FindElement with no name takes the first element at the top level.
    ASSERT_TRUE(doc.FindElement());
    EXPECT_EQ(doc.GetData(), c.sData);
  }
}

// The short form <meta charset=...> is honoured as well as the http-equiv form. The byte E9 is
// read as windows-1251 and comes out as two UTF-8 bytes.
TEST(XmlEncoding, MetaCharsetConverts) {
  CXmlDocument doc(NXml::kModeUtf8);
  ASSERT_TRUE(doc.bLoad(sTempFile("meta.xml", "<html><meta charset='windows-1251'/><p>\xE9</p></html>")));
  // The empty second argument saves no named position.
  ASSERT_TRUE(doc.FindDescendant("p", ""));
  EXPECT_EQ(doc.GetData(), "\xD0\xB9");  // Cyrillic short i
}

// For a missing file, bLoad returns false. The system's message ends up in sGetError, and
// sGetResultXml starts with a file_error element; rfind(..., 0) == 0 tests for that prefix.
TEST(XmlEncoding, LoadFailures) {
  CXmlDocument doc;
  EXPECT_FALSE(doc.bLoad(testing::TempDir() + "no/such/file.xml"));
  EXPECT_NE(doc.sGetError().find("No such file"), std::string::npos);
  EXPECT_EQ(doc.sGetResultXml().rfind("<file_error msg=", 0), 0u);
}

// bSave converts from the document's mode to the encoding its declaration names. Characters
// missing there become '?'. The length is what was written: 43 bytes of declaration + 3 + 2 + 4 =
// 52.
TEST(XmlEncoding, SaveWritesTheDeclaredEncoding) {
  CXmlDocument doc(NXml::kModeUtf8);
  ASSERT_TRUE(doc.SetDocument("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9\xCE\xA9</a>",
                              NXml::kCodePageUtf8));
  // The empty file only supplies the path; bSave overwrites it.
  std::string sPath = sTempFile("save.xml", "");
  ASSERT_TRUE(doc.bSave(sPath));
  EXPECT_EQ(sFileBytes(sPath), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9?</a>");
  EXPECT_EQ(doc.sGetError(), "UTF-8 to iso-8859-1 length 52 (chars lost in conversion!)");

  // There is no declaration and the mode is ANSI, so the bytes are saved unchanged and the message
  // has no "to" part.
  CXmlDocument ansi;
  ASSERT_TRUE(ansi.SetDocument("<a>\xE9</a>"));
  ASSERT_TRUE(ansi.bSave(sPath));
  EXPECT_EQ(sFileBytes(sPath), "<a>\xE9</a>");
  EXPECT_EQ(ansi.sGetError(), "windows-1252 length 8");
  // A directory that does not exist makes bSave return false.
  EXPECT_FALSE(ansi.bSave(testing::TempDir() + "no/such/dir/x.xml"));
}

// Aliases must be in strictly ascending order of name, and each alias's code page must have an
// entry in the code page table. That table must also ascend by number, and each of its iconv names
// must be accepted by iconv_open, which returns (iconv_t)-1 on failure.
TEST(XmlEncoding, NameTables) {
  std::string_view svPrevious;
  std::set<std::uint32_t> codePages;
  for (const NXml::SEncodingAlias& a : NXml::aAliases()) {
    EXPECT_LT(svPrevious, a.pszName) << "aliases must be sorted and unique";
    svPrevious = a.pszName;
    EXPECT_NE(NXml::pCodePageName(a.nCodePage), nullptr) << a.pszName;
    codePages.insert(a.nCodePage);
  }
  std::uint32_t nPrevious = 0;
  for (const NXml::SCodePageName& c : NXml::aCodePageNames()) {
    EXPECT_LT(nPrevious, c.nCodePage);
    nPrevious = c.nCodePage;
    iconv_t cd = iconv_open("UTF-8", c.pszIconv);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << c.pszIconv;
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  // Lookups accept the names in the forms shown. An unknown name gives 0.
  EXPECT_EQ(NXml::nCodePageFromName("GBK"), 936u);
  EXPECT_EQ(NXml::nCodePageFromName("cp65001"), 65001u);
  EXPECT_EQ(NXml::nCodePageFromName("Shift-JIS"), 932u);
  EXPECT_EQ(NXml::nCodePageFromName("iso646-us"), 20127u);
  EXPECT_EQ(NXml::nCodePageFromName("klingon"), 0u);
}

}  // namespace
