/*
 * Posts a SOAP envelope held in the client's body. _bPrepareBody first makes sure the body is an
 * envelope for the operation. It builds a new envelope when the body is empty or is the one built
 * last for another operation, and otherwise fills the parameters into the host's envelope; either
 * way it reports the version, charset and derived action. bExecute then builds a POST, sets the
 * content type and action that the version calls for, and sends the body. m_sBuiltBody and
 * m_sBuiltOperation carry the last built envelope from one call to the next.
 */
#include "webservice/clientwssoap.h"

#include <new>
#include <utility>

#include "foundation/codepage.h"
#include "http/httpheader.h"
#include "http/httptables.h"
#include "webservice/parameters.h"
#include "webservice/restshape.h"
#include "webservice/soaperrors.h"
#include "xml/xmlencoding.h"

namespace NWebService {
namespace {

// The media type of a Content-Type text, without its parameters.
std::string_view svMediaType(std::string_view sType) {
  // Cuts at the first ";" and trims, e.g. "application/soap+xml ; charset=utf-8" gives
  // "application/soap+xml"; callers compare it without case.
  return NHTTP::svTrim(sType.substr(0, sType.find(';')));
}

bool bNamesSoap12(std::string_view sType) {
  return NHTTP::bEqualsNoCase(svMediaType(sType), "application/soap+xml");
}

// The action of the envelope's first body element: its namespace, "/" and
// its name (the form ASMX services answer to); empty without a namespace.
std::string sDerivedAction(CSoap& soap) {
  // e.g. a body element "m:Add" whose prefix m is bound to "urn:calc" gives "urn:calc/Add"; a
  // namespace that already ends in "/" gets no second one.
  if (!soap.bGoToBody()) return {};
  std::uint32_t iOperation = soap.nGetFirstChild(soap.nGetMainPos());
  if (!iOperation) return {};
  std::string_view svTag = soap.svGetTagName(iOperation);
  std::size_t nColon = svTag.find(':');
  std::string_view svPrefix = nColon == std::string_view::npos ? std::string_view() : svTag.substr(0, nColon);
  std::string_view svLocal = nColon == std::string_view::npos ? svTag : svTag.substr(nColon + 1);
  std::string sNs = soap.sNamespaceOf(svPrefix);
  if (sNs.empty()) return {};
  if (sNs.back() != '/') sNs += '/';
  std::string sAction = sNs + std::string(svLocal);
  return soap.bIsUtf8() ? NText::Utf8ToAnsi(sAction) : sAction;
}

bool bBodyEmpty(const CHostVariant& v) {
  if (v.bIsEmpty()) return true;
  if (v.bIsBytes()) return v.abBytes().empty();
  if (v.bIsFile()) return false;
  return v.sText().empty();
}

}  // namespace

CClientWSSoap::CClientWSSoap(IHostObject* pHost) : CClientWebService(pHost) {}

bool CClientWSSoap::bExecute(const char* pszPath, const char* pszOperation, const TWSParameters& aParams) {
  const std::string sPath = pszPath ? pszPath : "";
  const std::string sOperation = pszOperation ? pszOperation : "";
  if (sPath.empty() && sOperation.empty()) return FailMessage(kMsgSoapNoPath);
  // The operation stands in as the path when none is given: path "" and operation "Add" target
  // "/Add", and leading slashes or backslashes are stripped before the single "/".
  const std::string sTarget = "/" + std::string(svWithoutLeadingSlashes(sPath.empty() ? sOperation : sPath));
  // A name given twice keeps its last value.
  TSoapValues mParams;
  for (const SWSParameter& p : aParams) mParams[p.sName] = p.vValue;

  SPrepared prepared;
  // _bPrepareBody may replace the body through SetBody, so vBody() is read only after it.
  if (!_bPrepareBody(sOperation, mParams, prepared)) return false;

  NHTTP::CHTTPRequest request;
  if (!_bBuildRequest(NHTTP::kMethodPost, 0, sTarget, {}, {}, request)) return false;
  // The host's own SOAPAction line names the action for either version.
  std::string sAction = prepared.sAction;
  const NHTTP::CHTTPHeader* pActionLine = request.pGetHeaderByName("SOAPAction");
  // A SOAPAction line in the built request overrides the derived action; its value is unquoted so
  // it can be quoted once again below.
  if (pActionLine) sAction = NHTTP::Unquote(pActionLine->sWriteValue());
  const std::string sHostType = vContentTypeText().sText();
  // A body whose declaration names no encoding, or that was never read, goes out as utf-8.
  const std::string sCharset = prepared.sCharset.empty() ? std::string("utf-8") : prepared.sCharset;
  if (prepared.eVersion == ESoapVersion::k12) {
    // SOAP 1.2 carries the action as a parameter of its media type.
    if (pActionLine) request.RemoveHeaderByName("SOAPAction");
    // e.g. with no host type and action "urn:calc/Add" the type becomes: application/soap+xml;
    // charset=utf-8; action="urn:calc/Add". An action parameter already in the host's text is
    // kept.
    std::string sType = bNamesSoap12(sHostType) ? sHostType : "application/soap+xml; charset=" + sCharset;
    request.SetContentType(std::string_view(sType));
    if (!sAction.empty() && !request.pGetHeader(NHTTP::kHdrContentType)->bHasParam(0, "action"))
      request.SetContentType(std::string_view(sType + "; action=" + NHTTP::Quote(sAction)));
  } else {
    // SOAP 1.1 services (ASMX, WCF) answer 415 to any other media type.
    std::string sType = NHTTP::bEqualsNoCase(svMediaType(sHostType), "text/xml")
                            ? sHostType
                            : "text/xml; charset=" + sCharset;
    request.SetContentType(std::string_view(sType));
    // Set even when the action is empty.
    if (!pActionLine) request.SetHeaderByName("SOAPAction", NHTTP::Quote(sAction));
  }
  return _bSend(request, vBody());
}

bool CClientWSSoap::_bPrepareBody(const std::string& sOperation, const TSoapValues& mParams,
                                  SPrepared& prepared) {
  const CHostVariant& vCurrent = vBody();
  const CHostVariant vType = vContentTypeText();
  // The body counts as built by this client only while it is still the exact text built last; once
  // the host edits it, it is treated as the host's own body.
  const bool bBuiltForOther = !m_sBuiltBody.empty() && vCurrent.bIsTextForm() &&
                              vCurrent.sText() == m_sBuiltBody && sOperation != m_sBuiltOperation;
  if (bBodyEmpty(vCurrent) || bBuiltForOther) {
    // A new envelope needs an operation name; the path is not taken in its place.
    if (sOperation.empty()) return FailMessage(kMsgSoapNoOperation);
    CSoap soap;
    soap.CreateEnvelope(2, bNamesSoap12(vType.sText()) ? ESoapVersion::k12 : ESoapVersion::k11);
    if (!soap.bAddOperation("http://" + std::string(pszGetHost()), sOperation, mParams, m_sNamespace))
      return _bFailSoap(soap);
    CHostVariant vText(soap.sGetText());
    SetBody(&vText, &vType);
    m_sBuiltBody = soap.sGetText();
    m_sBuiltOperation = sOperation;
    prepared.eVersion = soap.eVersion();
    prepared.sCharset = "utf-8";
    prepared.sAction = sDerivedAction(soap);
    return true;
  }
  // Text bodies are in the host's code page; bytes (and files read) are
  // taken as they are, in the encoding they declare.
  const bool bBytes = vCurrent.bIsBytes() || (vCurrent.bIsFile() && vCurrent.bFileLoaded());
  // A file not yet read is sent as it is, with no action or charset taken from it.
  if (vCurrent.bIsFile() && !bBytes) {
    prepared.eVersion = bNamesSoap12(vType.sText()) ? ESoapVersion::k12 : ESoapVersion::k11;
    return true;
  }
  const std::string sText =
      bBytes ? std::string(vCurrent.abBytes().begin(), vCurrent.abBytes().end()) : vCurrent.sText();
  const bool bBuilt = !bBytes && !m_sBuiltBody.empty() && sText == m_sBuiltBody;
  std::string_view svText(sText);
  // A UTF-8 byte-order mark is skipped only for reading the declaration; the body keeps it.
  if (svText.starts_with("\xEF\xBB\xBF")) svText.remove_prefix(3);
  prepared.sCharset = std::string(NXml::svXmlDeclEncoding(svText));
  CSoap soap(bBytes ? NXml::kModeUtf8 : 0);
  if (!soap.bLoad(sText, bBytes ? NXml::kCodePageUtf8 : NXml::kCodePageAnsi)) {
    // Not an envelope: it goes as the host wrote it.
    prepared.eVersion = bNamesSoap12(vType.sText()) ? ESoapVersion::k12 : ESoapVersion::k11;
    return true;
  }
  prepared.eVersion = soap.eVersion();
  // For a byte body, names, values and the operation are converted to UTF-8 to match the
  // envelope's text.
  if (!mParams.empty()) {
    TSoapValues mFill;
    for (const auto& [sName, v] : mParams)
      mFill[bBytes ? NText::AnsiToUtf8(sName) : sName] =
          bBytes ? CHostVariant(NText::AnsiToUtf8(sValueText(v))) : v;
    std::string sFillOperation = bBytes ? NText::AnsiToUtf8(sOperation) : sOperation;
    if (soap.bFillOperation(sFillOperation, mFill)) {
      CHostVariant vNew;
      if (bBytes)
        vNew.SetBytes(soap.sGetText().data(), soap.sGetText().size());
      else
        vNew.SetText(soap.sGetText());
      SetBody(&vNew, &vType);
      // Keeps the updated envelope recognised on the next call, which compares against
      // m_sBuiltBody.
      if (bBuilt) m_sBuiltBody = soap.sGetText();
    } else if (soap.eLastError() == ESoapError::kInvalidName) {
      // Only an invalid name stops the call; any other fill failure leaves the body as it was.
      return _bFailSoap(soap);
    }
    // Without that operation the body goes unchanged.
  }
  prepared.sAction = sDerivedAction(soap);
  return true;
}

bool CClientWSSoap::_bFailSoap(const CSoap& soap) {
  // Any error other than an invalid name is reported as the no-envelope message.
  std::string sName = soap.bIsUtf8() ? NText::Utf8ToAnsi(soap.sErrorName()) : soap.sErrorName();
  if (soap.eLastError() == ESoapError::kInvalidName) return FailMessage(kMsgSoapInvalidName, sName.c_str());
  return FailMessage(kMsgSoapNoEnvelope, sName.c_str());
}

IClientWebService* pCreateSoapClient(IHostObject* pHost, std::optional<bool> oSecure) {
  // Null when the allocation fails.
  auto* p = new (std::nothrow) CClientWSSoap(pHost);
  if (!p) return nullptr;
  if (oSecure) p->SetSecure(*oSecure);
  return p;
}

}  // namespace NWebService
