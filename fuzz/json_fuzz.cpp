// libFuzzer harness for the JSON parser, writer and cursor.
// fuzz-sources: src/json/json*.cpp src/hostbridge/hostbridge.cpp
// fuzz-sources: src/foundation/{codepage,codepage_iconv,compare,escapes}.cpp
// Build and run from the source root (fuzz/run.sh does the same for every harness):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc -Iinclude fuzz/json_fuzz.cpp \
//     src/json/json*.cpp src/foundation/{codepage,codepage_iconv,compare,escapes}.cpp \
//     src/hostbridge/hostbridge.cpp -o build-fuzz/json_fuzz
//   build-fuzz/json_fuzz -max_total_time=600 fuzz/corpus/json
// Properties: no crash or bad read on any input, and the written text of a
// parsed document parses again into the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.h"

namespace {

// Visits every node with the cursor, reading names and values.
void Walk(NJSON::CJSON& doc) {
  if (!doc.bFindElem()) return;
  int nDepth = 0;
  for (;;) {
    (void)doc.pszGetName();
    (void)doc.GetValue();
    if (!doc.bIsValue() && doc.nGetChildCount() > 0 && doc.bIntoElem()) {
      ++nDepth;
      if (!doc.bFindElem()) std::abort();
      continue;
    }
    while (!doc.bFindElem()) {
      if (nDepth == 0) return;
      if (!doc.bOutOfElem()) std::abort();
      --nDepth;
    }
  }
}

std::string Compact(NJSON::CJSON& doc) {
  std::string s;
  if (!doc.bGoToPath("/", true) || !doc.bGetSubDoc(s, false)) std::abort();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  NJSON::CJSON doc;
  if (!doc.bParse(std::string_view(reinterpret_cast<const char*>(pData), nSize))) return 0;
  Walk(doc);
  std::string sIndented;
  if (!doc.bGetDoc(sIndented)) std::abort();
  std::string sFirst = Compact(doc);
  NJSON::CJSON again;
  if (!again.bParse(sFirst) || Compact(again) != sFirst) std::abort();
  NJSON::CJSON fromIndented;
  if (!fromIndented.bParse(sIndented) || Compact(fromIndented) != sFirst) std::abort();
  return 0;
}
