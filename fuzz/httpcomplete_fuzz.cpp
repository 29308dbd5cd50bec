// Completeness check of the receive loop: the input is fed in pieces whose
// sizes come from the first byte, as reads would arrive; the answer must
// match one check over the whole input, and a complete message must end
// inside the input.
// clang-format off
// fuzz-sources: src/http/{headermap,http{answer,base,complete,formulas,framing,header,request,tables},mime*,cookiejar,formdata,publicsuffix_libpsl}.cpp src/foundation/{base64,urlcoding,codepage,codepage_iconv,compare,escapes,textclean}.cpp src/hostbridge/hostbridge.cpp
// fuzz-pkg: libpsl
// clang-format on
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/httpcomplete.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  if (nSize < 2) return 0;
  NHTTP::EMessageKind eKind = (pData[0] & 1) ? NHTTP::EMessageKind::Request : NHTTP::EMessageKind::Answer;
  std::size_t nStep = 1 + (pData[1] % 64);
  const char* p = reinterpret_cast<const char*>(pData) + 2;
  std::size_t n = nSize - 2;
  NHTTP::SMessageLimits limits;
  limits.nMaxHeadBytes = 4096;
  limits.nMaxMessageBytes = 1 << 16;

  NHTTP::CCompletenessCheck whole(eKind);
  whole.SetLimits(limits);
  std::size_t nExpected = 0;
  int nWhole = whole.nCheck(p, n, &nExpected, true);

  NHTTP::CCompletenessCheck pieces(eKind);
  pieces.SetLimits(limits);
  int nResult = NHTTP::kCheckIncomplete;
  std::size_t nFed = 0;
  while (nResult == NHTTP::kCheckIncomplete && nFed < n) {
    nFed = nFed + nStep < n ? nFed + nStep : n;
    nResult = pieces.nCheck(p, nFed, &nExpected, false);
  }
  if (nResult == NHTTP::kCheckIncomplete) nResult = pieces.nCheck(p, n, &nExpected, true);
  if (nResult != nWhole) std::abort();
  if (nResult == NHTTP::kCheckComplete &&
      (pieces.nMessageEnd() > n || pieces.nMessageEnd() != whole.nMessageEnd()))
    std::abort();
  return 0;
}
