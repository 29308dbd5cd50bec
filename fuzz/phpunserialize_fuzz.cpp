// libFuzzer harness for the PHP unserialization of Magento product options:
// any text a shop may send in place of serialize() output.
// fuzz-sources: src/ecommerce/phpunserialize.cpp src/xml/*.cpp src/hostbridge/hostbridge.cpp
// fuzz-sources: src/foundation/{codepage,codepage_iconv,compare,escapes,textclean,messageformat}.cpp
// Properties: no crash or bad read on any input, no recursion; a success
// gives markup that, under one root, is a well-formed document; a failure
// leaves the output untouched and says why.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ecommerce/phpunserialize.h"
#include "xml/xmldocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  std::string sText(reinterpret_cast<const char*>(pData), nSize);
  std::string sXml = "<r>", sError;
  if (!NECommerce::bUnserializePhpToXml(sText, sXml, sError)) {
    if (sXml != "<r>" || sError.empty()) std::abort();
    return 0;
  }
  sXml += "</r>";
  NXml::CXmlDocument doc(NXml::kModeUtf8);
  if (!doc.SetDocument(sXml, NXml::kCodePageUtf8)) std::abort();
  return 0;
}
