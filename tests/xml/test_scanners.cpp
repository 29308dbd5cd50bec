// The block-wise name scan and the attribute scanner against plain one-byte
// loops that state their rules: same spans for random tags, with every
// delimiter at every position of a 16-byte block and at the text's end.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xml/xmlchars.h"

namespace {

const char* pSlowNameEnd(const char* p, const char* pEnd) {
  while (p < pEnd && !NXml::bNameEnd(*p)) ++p;
  return p;
}

bool bSlowScanAttribute(std::string_view svText, std::size_t nPos, std::size_t nTagEnd,
                        NXml::SAttributeSpan& a) {
  using NXml::bXmlSpace;
  std::size_t nLast = nTagEnd - 1;
  while (nPos < nLast && bXmlSpace(svText[nPos])) ++nPos;
  if (nPos >= nLast || svText[nPos] == '/' || svText[nPos] == '>') return false;
  a.nName = nPos;
  while (nPos < nLast && !bXmlSpace(svText[nPos]) && svText[nPos] != '=' && svText[nPos] != '>' &&
         !(svText[nPos] == '/' && nPos + 1 == nLast))
    ++nPos;
  a.nNameEnd = nPos;
  while (nPos < nLast && bXmlSpace(svText[nPos])) ++nPos;
  if (nPos < nLast && svText[nPos] == '=') {
    ++nPos;
    while (nPos < nLast && bXmlSpace(svText[nPos])) ++nPos;
    char c = nPos < nLast ? svText[nPos] : 0;
    if (c == '"' || c == '\'') {
      std::size_t nClose = svText.find(c, nPos + 1);
      if (nClose == std::string_view::npos || nClose >= nLast) nClose = nLast;
      a.nValue = nPos + 1;
      a.nValueEnd = nClose;
      a.nEnd = nClose < nLast ? nClose + 1 : nLast;
      return true;
    }
    a.nValue = nPos;
    while (nPos < nLast && !bXmlSpace(svText[nPos]) && svText[nPos] != '>') ++nPos;
    a.nValueEnd = nPos;
    a.nEnd = nPos;
    return true;
  }
  a.nValue = a.nValueEnd = a.nNameEnd;
  a.nEnd = a.nNameEnd;
  if (a.nEnd == a.nName) a.nEnd = a.nName + 1;
  return true;
}

TEST(XmlScanners, NameEndAtEveryPositionOfTheBlock) {
  for (char cEnd : {' ', '\t', '\n', '\r', '/', '>', '<', '\x0B', '\x80'}) {
    for (std::size_t nLength = 0; nLength <= 40; ++nLength) {
      for (std::size_t nAt = 0; nAt <= nLength; ++nAt) {
        std::string s(nLength, 'n');
        if (nAt < nLength) s[nAt] = cEnd;
        const char* pEnd = s.data() + s.size();
        EXPECT_EQ(NXml::pNameEnd(s.data(), pEnd), pSlowNameEnd(s.data(), pEnd)) << nLength << " " << nAt;
      }
    }
  }
}

// The bounded searches stop at the first byte sought before pLast, else at
// pLast, whatever lies between pLast and the end of the text.
TEST(XmlScanners, BoundedSearchesAtEveryPositionOfTheBlock) {
  auto slow = [](const char* p, const char* pLast, auto bStop) {
    while (p < pLast && !bStop(*p)) ++p;
    return p;
  };
  for (char c : {'"', '<', '&', '=', '/', ' ', '\r', '>'}) {
    for (std::size_t nLast = 0; nLast <= 100; ++nLast) {  // long ones take another way
      for (std::size_t nAt = 0; nAt <= nLast + 20; ++nAt) {
        std::string s(nLast + 20, 'n');  // bytes after pLast may be read, never taken
        if (nAt < s.size()) s[nAt] = c;
        const char* p = s.data();
        const char* pLast = p + nLast;
        const char* pEnd = p + s.size();
        EXPECT_EQ(NXml::pFindByte(p, pLast, pEnd, c), slow(p, pLast, [c](char b) { return b == c; }));
        EXPECT_EQ(NXml::pFindMarkupOrReference(p, pLast, pEnd),
                  slow(p, pLast, [](char b) { return b == '<' || b == '&'; }));
        EXPECT_EQ(NXml::pAttributeNameStop(p, pLast, pEnd), slow(p, pLast, [](char b) {
                    return NXml::kAttributeNameEndTable.a[static_cast<unsigned char>(b)];
                  }));
      }
    }
  }
}

// Every attribute of random start tags, read as bNextAttribute reads them;
// long runs put names, values and their ends across 16-byte blocks.
TEST(XmlScanners, AttributesOfRandomTags) {
  std::mt19937 rng(23);
  const char kChars[] = "ab= \t\r\n\"'/>x:";
  for (int nCase = 0; nCase < 20000; ++nCase) {
    std::string sTag = "<t";
    std::size_t n = rng() % 24;
    for (std::size_t k = 0; k < n; ++k) {
      sTag += kChars[rng() % (sizeof kChars - 1)];
      if (rng() % 8 == 0) sTag += std::string(rng() % 40, 'r');
    }
    sTag += '>';
    std::string sText = sTag + "trailing text with \" and ' quotes";
    std::size_t nTagEnd = sTag.size();
    std::size_t nFast = 2, nSlow = 2;
    for (int nAttr = 0; nAttr < 40; ++nAttr) {
      NXml::SAttributeSpan aFast{}, aSlow{};
      bool bFast = nFast < nTagEnd && NXml::bScanAttribute(sText, nFast, nTagEnd, aFast);
      bool bSlow = nSlow < nTagEnd && bSlowScanAttribute(sText, nSlow, nTagEnd, aSlow);
      ASSERT_EQ(bFast, bSlow) << sTag;
      if (!bFast) break;
      EXPECT_EQ(aFast.nName, aSlow.nName) << sTag;
      EXPECT_EQ(aFast.nNameEnd, aSlow.nNameEnd) << sTag;
      EXPECT_EQ(aFast.nValue, aSlow.nValue) << sTag;
      EXPECT_EQ(aFast.nValueEnd, aSlow.nValueEnd) << sTag;
      ASSERT_EQ(aFast.nEnd, aSlow.nEnd) << sTag;
      nFast = aFast.nEnd;
      nSlow = aSlow.nEnd;
    }
  }
}

}  // namespace
