// The vocabulary tables and their lookups.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "http/httptables.h"
#include "http/mimesystem.h"

using namespace NHTTP;

// Version and method lookups ignore case. Each method code shown is a distinct power of two, and
// an unknown or empty name gives 1, which sMethodText turns back into empty text.
TEST(HttpTables, VersionsAndMethods) {
  EXPECT_EQ(nVersionId("HTTP/1.0"), 10);
  EXPECT_EQ(nVersionId("http/1.1"), 11);
  EXPECT_EQ(nVersionId("HTTP/2"), 0);
  const struct {
    const char* pszText;
    std::uint32_t nCode;
  } kCases[] = {{"GET", 2},        {"post", 4},     {"PUT", 8},     {"HEAD", 16},
                {"Delete", 32},    {"TRACE", 64},   {"PATCH", 256}, {"CONNECT", 512},
                {"OPTIONS", 1024}, {"PROPFIND", 1}, {"", 1}};
  for (const auto& c : kCases) EXPECT_EQ(nMethodId(c.pszText), c.nCode) << c.pszText;
  EXPECT_EQ(sMethodText(256), "PATCH");
  EXPECT_EQ(sMethodText(1), "");
}

TEST(HttpTables, StatusRows) {
  EXPECT_EQ(std::size(kStatusRows), 52u);
  const struct {
    int nCode;
    int nId;
  } kCases[] = {
      {200, 2},     {301, 10},    {302, 11},    {401, 17}, {407, 23}, {500, 34}, {505, 39},    {100, 0},
      {299, 46},    {110, 40},    {199, 44},    {214, 45}, {307, 15}, {417, 33}, {418, 14000}, {150, 11000},
      {226, 12000}, {308, 13000}, {599, 15000}, {700, -1}, {0, -1},   {99, -1},
  };
  // Codes without a row of their own, such as 299 or 110, still resolve to an id, while 700, 0 and
  // 99 give -1.
  for (const auto& c : kCases) EXPECT_EQ(nStatusIdFromCode(c.nCode), c.nId) << c.nCode;
  EXPECT_EQ(pStatusRow(17)->sReason, "Unauthorized");
  EXPECT_EQ(pStatusRow(14000)->sReason, "HTTP Code Unknown in QUIRN");
  // Id 14000 is the one code 418 resolves to, and its class is 4.
  EXPECT_EQ(nStatusClass(14000), 4);
  // Every id from 0 to 46 must have a row, so a lookup by any of them never returns null.
  for (int nId = 0; nId <= 46; ++nId) ASSERT_NE(pStatusRow(nId), nullptr) << nId;
}

TEST(HttpTables, HeaderRowsAndSyntax) {
  // The 54 rows are numbered consecutively from 21, so header ids run from 21 to 74.
  EXPECT_EQ(std::size(kHeaderRows), 54u);
  for (int i = 0; i < 54; ++i) EXPECT_EQ(kHeaderRows[i].nId, 21 + i);
  const struct {
    const char* pszName;
    int nId;
    std::uint32_t dwSyntax;
  } kCases[] = {
      {"Authorization", 34, 0x100},
      {"proxy-authorization", 44, 0x100},
      {"Proxy-Authenticate", 53, 0x300},
      {"WWW-Authenticate", 57, 0x300},
      {"Content-Length", 63, 1},
      {"content-type", 67, 5},
      {"Cache-Control", 21, 3},
      {"Accept-Language", 33, 13},
      {"Allow", 58, 9},
      {"Via", 28, 9},
      {"If-Range", 41, 0},
      {"Expect", 35, 0},
      {"Content-Range", 66, 0x100},
      {"Set-Cookie2", 74, 1},
      {"X-Custom", 0, 0},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(nHeaderId(c.pszName), c.nId) << c.pszName;
    // Id 0 means the name is not in the table, so there is no row to check its syntax against.
    if (c.nId) {
      EXPECT_EQ(pHeaderRow(c.nId)->dwSyntax, c.dwSyntax) << c.pszName;
    }
  }
}

// Words are looked up per header and ignore case, as "md5-SESS" shows. Authorization shares the
// challenge words, Allow reuses the method codes, and an unknown word gives 0.
TEST(HttpTables, HeaderTokens) {
  EXPECT_EQ(std::size(kHeaderTokenRows), 45u);
  EXPECT_EQ(nHeaderToken(kHdrWWWAuthenticate, "realm"), 27);
  EXPECT_EQ(nHeaderToken(kHdrWWWAuthenticate, "md5-SESS"), 36);
  EXPECT_EQ(nHeaderToken(kHdrAuthorization, "qop"), 33);  // credentials share the challenge words
  EXPECT_EQ(nHeaderToken(kHdrAllow, "PATCH"), 256);
  EXPECT_EQ(nHeaderToken(kHdrTE, "gzip"), nHeaderToken(kHdrContentEncoding, "gzip"));
  EXPECT_EQ(nHeaderToken(kHdrTransferEncoding, "chunked"), 5);
  EXPECT_EQ(nHeaderToken(kHdrCacheControl, "s-maxage"), 12);
  EXPECT_EQ(nHeaderToken(kHdrWWWAuthenticate, "SHA-256"), 0);
}

// Type lookup ignores case and anything after ';'. Extension lookup ignores a leading dot and
// case, and an empty extension falls back to 801, the text/plain row.
TEST(HttpTables, MimeLookups) {
  EXPECT_EQ(std::size(kMimeRows), 157u);
  EXPECT_EQ(MimeById(102).sType, "application/octet-stream");
  EXPECT_EQ(MimeById(1101).sType, "application/x-www-form-urlencoded");
  EXPECT_EQ(MimeById(1109).sType, "application/json");
  EXPECT_TRUE(MimeById(801).bText);
  EXPECT_FALSE(MimeById(1201).bText);
  const struct {
    const char* pszType;
    int nId;
  } kTypes[] = {
      {"text/html", 1104},
      {"TEXT/XML", 1105},
      {"application/xml; charset=utf-8", 1105},
      {"application/json", 1109},
      {"application/soap+xml", 1106},
      {"multipart/related; type=x", 1207},
      {"text/htm", 1104},  // the shorter of the two texts is a prefix of the longer
      {"application/jsonp", 1109},
      {"foo/bar", 0},
      {"", 0},
  };
  for (const auto& c : kTypes) {
    const SMimeRow* p = pMimeRowByType(c.pszType);
    EXPECT_EQ(p ? p->nId : 0, c.nId) << c.pszType;
  }
  const struct {
    const char* pszExtension;
    int nId;
  } kExtensions[] = {{"html", 1104}, {".HTM", 1104}, {"txt", 801}, {"json", 1109},
                     {"xml", 1105},  {"png", 303},   {"PDF", 101}, {"", 801}};
  for (const auto& c : kExtensions) EXPECT_EQ(MimeByExtension(c.pszExtension).nId, c.nId) << c.pszExtension;
  // Only the text after the last dot of the file name counts; the dot in the directory name does
  // not.
  EXPECT_EQ(MimeByFileName("/tmp/dir.d/Report.Final.DOCX").nId, 204);
  // Backslash separators are handled too, and a name with no extension falls back to 801.
  EXPECT_EQ(MimeByFileName("C:\\dir\\noextension").nId, 801);
}

// Extensions outside the table come from the system's list, read once.
TEST(HttpTables, MimeSystemFallback) {
  std::string sPath = std::string(WS_BINARY_DIR) + "/http_test_mime.types";
  {
    // The stream closes at the end of the block, so the file is complete before it is read.
    std::ofstream out(sPath);
    out << "# comment\napplication/x-quirn-test  qzt qzu\ntext/x-quirn  qtx\napplication/json  qjs\n";
  }
  // From here on, extensions missing from the table are looked up in this file.
  SetSystemMimeTypesFile(sPath);
  EXPECT_EQ(MimeByExtension("qzu").sType, "application/x-quirn-test");
  EXPECT_FALSE(MimeByExtension("qzu").bText);
  EXPECT_TRUE(MimeByExtension("QTX").bText);
  EXPECT_EQ(MimeByExtension("qjs").nId, 1109);     // a type the table knows takes its row
  EXPECT_EQ(MimeByExtension("nothing").nId, 801);  // in neither: text/plain
  // Restores the usual system list for later tests, then deletes the temporary file.
  SetSystemMimeTypesFile("/etc/mime.types");
  std::remove(sPath.c_str());
}

TEST(HttpTables, Charsets) {
  EXPECT_EQ(std::size(kCharsetRows), 6u);
  // Names resolve to charset ids, and ids or names resolve to code pages.
  EXPECT_EQ(nCharsetId("UTF-8"), 2);
  EXPECT_EQ(nCharsetCodePage(4), 28591u);
  EXPECT_EQ(nCharsetCodePage(6), 65000u);
  // Name lookup ignores case and accepts '_' for '-'. An unknown name gives code page 0.
  EXPECT_EQ(nCodePageOfCharset("us_ascii"), 20127u);
  EXPECT_EQ(nCodePageOfCharset("windows-1252"), 1252u);
  EXPECT_EQ(nCodePageOfCharset("ISO-8859-15"), 28605u);
  EXPECT_EQ(nCodePageOfCharset("klingon"), 0u);
}
