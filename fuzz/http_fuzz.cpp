// HTTP message parser: the first byte chooses request or answer (and an
// answer to HEAD); the rest is parsed, and a parsed message is written back
// and read again: it must parse, with the same method or status, the same
// content, and write the same bytes once more (headers included).
// clang-format off
// fuzz-sources: src/http/{headermap,http{answer,base,complete,formulas,framing,header,request,tables},mime*,cookiejar,formdata,publicsuffix_libpsl}.cpp src/foundation/{base64,urlcoding,codepage,codepage_iconv,compare,escapes,textclean}.cpp src/hostbridge/hostbridge.cpp
// fuzz-pkg: libpsl
// clang-format on
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "http/httpanswer.h"
#include "http/httprequest.h"

namespace {

void Check(bool b) {
  if (!b) std::abort();
}

bool IsEmptyContent(const CHostVariant& v) {
  return v.bIsEmpty() || (v.bIsBytes() ? v.abBytes().empty() : v.sText().empty());
}

// (Bytes that decode to nothing leave an empty byte string; no bytes at all
// leave no content: both are empty.)
bool SameContent(const CHostVariant& a, const CHostVariant& b) {
  if (IsEmptyContent(a) || IsEmptyContent(b)) return IsEmptyContent(a) && IsEmptyContent(b);
  if (a.bIsBytes() || b.bIsBytes()) return a.bIsBytes() == b.bIsBytes() && a.abBytes() == b.abBytes();
  return a.sText() == b.sText();
}

bool SameBody(const NHTTP::CMimeEntity& a, const NHTTP::CMimeEntity& b) {
  if (!SameContent(a.vContent(), b.vContent()) || a.aParts().size() != b.aParts().size()) return false;
  for (std::size_t i = 0; i < a.aParts().size(); ++i)
    if (!SameBody(a.aParts()[i], b.aParts()[i])) return false;
  return true;
}

// The writer's text of a parsed message reads back whole, with the same
// method or status and the same content (parts included), and writing what
// was read gives the same text again: the writer says what its bytes are.
template <class TMessage>
void CheckReadBack(const TMessage& original, const std::string& sWritten, const NHTTP::SMessageLimits& limits,
                   std::uint32_t nMethod) {
  TMessage again;
  again.SetLimits(limits);
  if constexpr (std::is_same_v<TMessage, NHTTP::CHTTPAnswer>) {
    again.SetRequestMethod(nMethod);
    Check(again.nParse(std::string_view(sWritten)) == 0);
    Check(again.nStatusCode() == original.nStatusCode());
  } else {
    Check(again.nParse(std::string_view(sWritten)) == 0);
    Check(again.sMethod() == original.sMethod());
  }
  Check(SameBody(again.Body(), original.Body()));
  std::string sTwice;
  Check(again.nWrite(CHostVariant(), sTwice) == 0);
  Check(sTwice == sWritten);
}

}  // namespace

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
      if (request.nWrite(CHostVariant(), sOut) == 0) CheckReadBack(request, sOut, limits, 0);
    }
  } else {
    std::uint32_t nMethod = (pData[0] & 2) ? NHTTP::kMethodHead : NHTTP::kMethodGet;
    NHTTP::CHTTPAnswer answer;
    answer.SetLimits(limits);
    answer.SetRequestMethod(nMethod);
    if (answer.nParse(s) == 0) {
      (void)answer.vContent();
      std::string sOut;
      // (Informational answers have no body of their own to frame.)
      if (answer.nWrite(CHostVariant(), sOut) == 0 && answer.nStatusCode() >= 200 &&
          answer.nStatusCode() <= 599)
        CheckReadBack(answer, sOut, limits, nMethod);
    }
  }
  return 0;
}
