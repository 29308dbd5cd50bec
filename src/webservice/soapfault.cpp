// Faults: written in the form of the envelope's version, read in either.
#include "foundation/codepage.h"
#include "foundation/system.h"
#include "webservice/soap.h"

namespace NWebService {
namespace {

constexpr const char* kFaultCodes12[] = {"VersionMismatch", "MustUnderstand", "DataEncodingUnknown", "Sender",
                                         "Receiver"};
// SOAP 1.1 knows no DataEncodingUnknown: a wrong encoding is the sender's fault.
constexpr const char* kFaultCodes11[] = {"VersionMismatch", "MustUnderstand", "Client", "Client", "Server"};

std::string_view svLocalOf(std::string_view svTag) {
  std::size_t n = svTag.find(':');
  return n == std::string_view::npos ? svTag : svTag.substr(n + 1);
}

std::string sTrimmed(std::string s) {
  const char* kBlanks = " \t\r\n";
  std::size_t a = s.find_first_not_of(kBlanks);
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(kBlanks);
  return s.substr(a, b - a + 1);
}

}  // namespace

bool CSoap::SetFault(int nCode, const SSoapReason& reason, const NXml::CXmlDocument* pDetail) {
  // Only 0 to 4 index the code tables; any other number fails before the document is touched.
  if (nCode < kFaultVersionMismatch || nCode > kFaultReceiver) return bFail(ESoapError::kUnknownFault);
  // The detail's root element, in this document's code page.
  std::string sDetail;
  if (pDetail) {
    NXml::CXmlDocument detail(*pDetail);
    detail.ResetPosition();
    // A detail document without an element leaves sDetail empty, so no detail content is written.
    if (detail.FindElement()) detail.GetSubDocument(sDetail, detail.nGetMainPos());
    // Both documents must use the same code page, so the detail text is converted when they
    // differ.
    if (detail.bIsUtf8() != bIsUtf8())
      sDetail = bIsUtf8() ? NText::AnsiToUtf8(sDetail) : NText::Utf8ToAnsi(sDetail);
  }
  // The fault goes below the body; bGoToBody has already set kNoBody when there is none.
  if (!bGoToBody()) return false;
  const std::string& p = m_sEnvelopePrefix;
  const bool b12 = eVersion() == ESoapVersion::k12;
  // Fault codes are qualified names in the envelope's namespace.
  std::string sCode = b12 ? kFaultCodes12[nCode] : kFaultCodes11[nCode];
  // With prefix "env", code 4 gives "env:Receiver" in a 1.2 envelope and "env:Server" in a 1.1
  // one; an empty prefix leaves the bare name.
  if (!p.empty()) sCode = p + ":" + sCode;
  // Entering the Fault makes the elements added next its children.
  bool bOk = AddElement("Fault", p, kNoData, NXml::kAddChild) && IntoElement();
  if (b12) {
    // Each OutOfElement returns to the Fault, so Code, Reason and Detail end up as siblings inside
    // it.
    bOk = bOk && AddElement("Code", p, kNoData, NXml::kAddChild) && IntoElement() &&
          AddElement("Value", p, sCode, NXml::kAddChild) && OutOfElement();
    bOk = bOk && AddElement("Reason", p, kNoData, NXml::kAddChild) && IntoElement() &&
          AddElement("Text", p, reason.sText, NXml::kAddChild) &&
          SetAttribute(nGetChildPos(), "xml:lang", NSystem::LanguageCode(reason.nLanguageId)) &&
          OutOfElement();
    // A 1.2 fault gets a Detail element even when there is no detail content.
    bOk = bOk && AddElement("Detail", p, kNoData, NXml::kAddChild);
  } else {
    // The 1.1 children carry no prefix.
    bOk = bOk && AddElement("faultcode", {}, sCode, NXml::kAddChild) &&
          AddElement("faultstring", {}, reason.sText, NXml::kAddChild);
    // SOAP 1.1 keeps detail for faults about the body's content: only when there is one.
    if (bOk && !sDetail.empty()) bOk = AddElement("detail", {}, kNoData, NXml::kAddChild);
  }
  // Enters the detail element just added and places the detail's root inside it.
  if (bOk && !sDetail.empty()) bOk = IntoElement() && AddSubDocument(sDetail, NXml::kAddChild);
  // Any refused addition reports kDocumentFailed.
  return bOk || bFail(ESoapError::kDocumentFailed);
}

bool CSoap::bReadFault(SSoapFault& out) {
  // Cleared first, so a body without a fault leaves every field empty.
  out = SSoapFault();
  if (!bGoToBody()) return false;
  std::uint32_t iFault = 0;
  // The first child of the body whose local name is Fault is used, whatever its prefix.
  for (std::uint32_t i = nGetFirstChild(nGetMainPos()); i && !iFault; i = nGetNextSibling(i))
    if (svLocalOf(svGetTagName(i)) == "Fault") iFault = i;
  if (!iFault) return false;
  auto child = [this](std::uint32_t iParent, std::string_view svLocal) -> std::uint32_t {
    for (std::uint32_t i = nGetFirstChild(iParent); i; i = nGetNextSibling(i))
      if (svLocalOf(svGetTagName(i)) == svLocal) return i;
    return 0;
  };
  // Both versions' forms are read. When a fault has both, the 1.2 Code/Value, Reason/Text and
  // Detail read later overwrite the 1.1 values.
  if (std::uint32_t i = child(iFault, "faultcode")) out.sCode = sTrimmed(GetData(i));
  if (std::uint32_t i = child(iFault, "faultstring")) out.sReason = sTrimmed(GetData(i));
  // The detail keeps its raw content; only the code and reason texts are trimmed.
  if (std::uint32_t i = child(iFault, "detail")) out.sDetail = GetElementContent(i);
  if (std::uint32_t iCode = child(iFault, "Code")) {
    if (std::uint32_t i = child(iCode, "Value")) out.sCode = sTrimmed(GetData(i));
    if (std::uint32_t iSub = child(iCode, "Subcode"))
      if (std::uint32_t i = child(iSub, "Value")) out.sSubcode = sTrimmed(GetData(i));
  }
  if (std::uint32_t iReason = child(iFault, "Reason"))
    if (std::uint32_t i = child(iReason, "Text")) out.sReason = sTrimmed(GetData(i));
  if (std::uint32_t i = child(iFault, "Detail")) out.sDetail = GetElementContent(i);
  return true;
}

}  // namespace NWebService
