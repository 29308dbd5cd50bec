// libFuzzer harness for the reading of PrestaShop answers: XML and JSON
// documents, error documents, lists and records, as a shop (or anything
// posing as one) may send them. Run: fuzz/run.sh 60 shopanswer
// Properties: no crash or bad read on any input; a failure always leaves an
// error code, and a success never does.
// clang-format off
// fuzz-sources: src/ecommerce/prestashopanswer.cpp src/xml/*.cpp src/json/json*.cpp
// fuzz-sources: src/hostbridge/hostbridge.cpp src/foundation/*.cpp
// clang-format on
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ecommerce/prestashopanswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  std::string sAnswer(reinterpret_cast<const char*>(pData), nSize);
  auto check = [](bool bOk, const SECommerceError& err) {
    if (bOk == (err.dwCode != 0)) std::abort();
  };
  for (bool bIdsOnly : {true, false}) {
    std::vector<CHostVariant> a;
    SECommerceError err;
    check(NECommerce::bAnswerList(sAnswer, "customers", "customer", bIdsOnly, a, err), err);
  }
  std::string s;
  SECommerceError e1, e2, e3;
  check(NECommerce::bAnswerSingle(sAnswer, "customer", s, e1), e1);
  check(NECommerce::bAnswerWhole(sAnswer, s, e2), e2);
  check(NECommerce::bXmlRecord(sAnswer, "customer", e3), e3);
  SECommerceError e4;
  if (NECommerce::bAnswerIsErrorDocument(sAnswer, e4) && e4.dwCode == 0) std::abort();
  return 0;
}
