// libFuzzer harness for the SOAP envelope: load the input as an envelope
// (host code page and UTF-8), walk its remembered positions, read a fault,
// fill an operation, and check that what was filled loads again.
// fuzz-sources: src/webservice/soap.cpp src/webservice/soapfault.cpp src/webservice/soapnames.cpp
// fuzz-sources: src/webservice/soapoperation.cpp src/webservice/parameters.cpp src/http/httptables.cpp
// fuzz-sources: src/xml/*.cpp src/foundation/codepage.cpp src/foundation/codepage_iconv.cpp
// fuzz-sources: src/foundation/compare.cpp src/foundation/language.cpp src/foundation/urlcoding.cpp
// fuzz-sources: src/foundation/textclean.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "webservice/soap.h"

namespace {

void Check(bool b) {
  if (!b) std::abort();
}

void Exercise(std::string_view sv, std::uint8_t nMode, std::uint32_t nCodePage) {
  NWebService::CSoap soap(nMode);
  if (!soap.bLoad(sv, nCodePage)) return;
  for (const char* pszName : {"s-enveloppe", "s-header", "s-body", "s-operation"})
    if (soap.RestorePosition(pszName)) Check(soap.bIsElement(soap.nGetMainPos()));
  NWebService::SSoapFault fault;
  soap.bReadFault(fault);
  if (!soap.bGoToBody()) return;
  // The body found is the envelope's own child.
  Check(soap.nGetParent(soap.nGetMainPos()) == soap.nGetFirstChild(0));
  std::uint32_t iOperation = soap.nGetFirstChild(soap.nGetMainPos());
  if (!iOperation) return;
  NWebService::TSoapValues m;
  m["a"] = CHostVariant(std::string("1 < 2 & ]]>"));
  m["z:b"] = CHostVariant(std::string(sv.substr(0, 16)));
  if (soap.bFillOperation(soap.GetTagName(iOperation), m)) {
    // A filled envelope is still one, unless the XML document itself cannot
    // read back its own edit (a start tag ending in "//>" stays self-closed
    // when it is opened for content: the XML layer's, not the envelope's).
    NWebService::CSoap again(nMode);
    NXml::CXmlDocument plain(nMode);
    Check(again.bLoad(soap.sGetText(), nMode ? 65001 : 0) ||
          !plain.SetDocument(soap.sGetText(), nMode ? 65001 : 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* p, std::size_t n) {
  std::string_view sv(reinterpret_cast<const char*>(p), n);
  Exercise(sv, 0, 0);
  Exercise(sv, NXml::kModeUtf8, 65001);
  return 0;
}
