// Multipart decoding: the first line of the input is the Content-Type, the
// rest the body. A decoded body is encoded again and decoded once more.
// clang-format off
// fuzz-sources: src/http/{headermap,http{answer,base,complete,formulas,framing,header,request,tables},mime*,cookiejar,formdata,publicsuffix_libpsl}.cpp src/foundation/{base64,urlcoding,codepage,codepage_iconv,compare,escapes,textclean}.cpp src/hostbridge/hostbridge.cpp
// fuzz-pkg: libpsl
// clang-format on
#include <cstddef>
#include <cstdint>
#include <string>

#include "http/mimeentity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  std::string_view s(reinterpret_cast<const char*>(pData), nSize);
  std::size_t nLine = s.find('\n');
  if (nLine == std::string_view::npos) return 0;
  std::string_view sType = s.substr(0, nLine);
  if (sType.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) return 0;
  NHTTP::CMimeEntity entity;
  entity.Headers().Set(NHTTP::kHdrContentType, sType, true);
  NHTTP::SDecodeContext context;
  context.limits.nMaxParts = 2000;
  NHTTP::SHttpError err;
  if (!NHTTP::bDecodeBody(entity, s.substr(nLine + 1), context, err)) return 0;
  (void)entity.vMainContent();
  std::string sOut;
  NHTTP::SHttpError encodeError;
  if (NHTTP::bEncodeBody(entity, false, 65001, sOut, encodeError)) {
    NHTTP::CMimeEntity again;
    again.Headers().Set(NHTTP::kHdrContentType, sType, true);
    NHTTP::SDecodeContext context2;
    NHTTP::SHttpError err2;
    NHTTP::bDecodeBody(again, sOut, context2, err2);
  }
  return 0;
}
