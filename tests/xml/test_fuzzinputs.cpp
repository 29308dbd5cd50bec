// Inputs the fuzzer once stopped on, run again through the harness's own
// checks (it aborts on a broken property). The harness's seeds run too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../fuzz/xml_fuzz.cpp"

TEST(XmlFuzzInputs, PassTheHarnessChecks) {
  std::filesystem::path root(WS_SOURCE_DIR);
  int nInputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(root / "tests/data/xml/fuzz")) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    SCOPED_TRACE(entry.path().filename().string());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    ++nInputs;
  }
  EXPECT_GT(nInputs, 0);
}

TEST(XmlFuzzInputs, SeedsPassTheHarnessChecks) {
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(WS_SOURCE_DIR) / "fuzz/corpus/xml")) {
    std::ifstream f(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string s = ss.str();
    SCOPED_TRACE(entry.path().filename().string());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  }
}
