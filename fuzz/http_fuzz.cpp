// HTTP message parser: the first byte chooses request or answer (and an
// answer to HEAD); the rest is parsed, and a parsed message is written back
// and parsed again.
// clang-format off
// fuzz-sources: src/http/{headermap,http{answer,base,complete,formulas,framing,header,request,tables},mime*,cookiejar,formdata}.cpp src/foundation/{base64,urlcoding,codepage,codepage_iconv,compare,escapes,textclean}.cpp src/hostbridge/hostbridge.cpp
// clang-format on
#include <cstddef>
#include <cstdint>
#include <string>

#include "http/httpanswer.h"
#include "http/httprequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize == 0) return 0;
  std::string_view s(reinterpret_cast<const char*>(pData) + 1, nSize - 1);
  NHTTP::SMessageLimits limits;
  limits.nMaxMessageBytes = 1 << 20;
  if (pData[0] & 1) {
    NHTTP::CHTTPRequest request;
    request.SetLimits(limits);
    if (request.nParse(s) == 0) {
      std::string sOut;
      if (request.nWrite(CHostVariant(), sOut) == 0) {
        NHTTP::CHTTPRequest again;
        again.nParse(sOut);
      }
    }
  } else {
    NHTTP::CHTTPAnswer answer;
    answer.SetLimits(limits);
    answer.SetRequestMethod((pData[0] & 2) ? NHTTP::kMethodHead : NHTTP::kMethodGet);
    if (answer.nParse(s) == 0) {
      (void)answer.vContent();
      std::string sOut;
      answer.nWrite(CHostVariant(), sOut);
    }
  }
  return 0;
}
