// libFuzzer harness for the JSON path language.
// Input: a path, then optionally "\n" and a JSON document (a built-in one otherwise).
// fuzz-sources: src/json/json*.cpp src/hostbridge/hostbridge.cpp
// fuzz-sources: src/foundation/{codepage,codepage_iconv,compare,escapes}.cpp
// Build and run from the source root (fuzz/run.sh does the same for every harness):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc -Iinclude fuzz/jsonpath_fuzz.cpp \
//     src/json/json*.cpp src/foundation/{codepage,codepage_iconv,compare,escapes}.cpp \
//     src/hostbridge/hostbridge.cpp -o build-fuzz/jsonpath_fuzz
//   build-fuzz/jsonpath_fuzz -max_total_time=600 fuzz/corpus/jsonpath
// Properties: no crash or bad read; a path that succeeds leaves the cursor on
// a node, and a path that fails leaves the cursor where it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "json/json.h"

namespace {

constexpr const char* kDocument =
    "{\"routes\":[{\"summary\":\"A6\",\"legs\":[{\"distance\":{\"value\":1234,\"text\":\"1,2 km\"},"
    "\"steps\":[{\"n\":1,\"t\":\"Été\"},{\"n\":2.50,\"t\":\"rue\"},[3,{\"n\":3}]]}]},"
    "{\"summary\":\"N7\",\"legs\":[]}],\"status\":\"OK\",\"a/b\":{\"[x]\":true},\"e\":null}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  std::string_view sInput(reinterpret_cast<const char*>(pData), nSize);
  std::size_t nBreak = sInput.find('\n');
  std::string sPath(sInput.substr(0, nBreak));
  NJSON::CJSON doc;
  if (nBreak == std::string_view::npos || !doc.bParse(sInput.substr(nBreak + 1))) {
    if (!doc.bParse(kDocument)) std::abort();
  }
  for (bool bFromRoot : {true, false}) {
    const char* pszBefore = doc.pszGetName();
    std::string sBefore = pszBefore ? pszBefore : "<none>";
    if (doc.bGoToPath(sPath.c_str(), bFromRoot)) {
      std::string s;
      if (!doc.pszGetName() || !doc.bGetSubDoc(s, true)) std::abort();
    } else {
      if (doc.GetLastError().dwErrorCode() == 0) std::abort();
      const char* pszAfter = doc.pszGetName();
      if (sBefore != (pszAfter ? pszAfter : "<none>")) std::abort();
    }
  }
  return 0;
}
