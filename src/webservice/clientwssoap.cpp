#include "webservice/clientwssoap.h"

#include <new>
#include <utility>

#include "foundation/codepage.h"
#include "http/httptables.h"
#include "webservice/parameters.h"
#include "webservice/soaperrors.h"

namespace NWebService {
namespace {

std::string_view svWithoutLeadingSlashes(std::string_view s) {
  while (!s.empty() && (s.front() == '/' || s.front() == '\\')) s.remove_prefix(1);
  return s;
}

std::string_view svTrim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The media type of a Content-Type text, without its parameters.
std::string_view svMediaType(std::string_view sType) { return svTrim(sType.substr(0, sType.find(';'))); }

bool bNamesSoap12(std::string_view sType) {
  return NHTTP::bEqualsNoCase(svMediaType(sType), "application/soap+xml");
}

std::string sQuoted(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + '"';
}

// A quoted-string's content with its quoted pairs undone; other text as it is.
std::string sUnquoted(std::string_view s) {
  s = svTrim(s);
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return std::string(s);
  std::string r;
  for (std::size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '\\' && i + 2 < s.size()) ++i;
    r += s[i];
  }
  return r;
}

// The encoding named by the text's XML declaration; empty when none.
std::string sDeclaredEncoding(std::string_view s) {
  if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  if (s.substr(0, 5) != "<?xml") return {};
  std::string_view sDecl = s.substr(0, s.find("?>"));
  std::size_t n = sDecl.find("encoding");
  if (n == std::string_view::npos) return {};
  n = sDecl.find_first_of("\"'", n);
  if (n == std::string_view::npos) return {};
  std::size_t nEnd = sDecl.find(sDecl[n], n + 1);
  if (nEnd == std::string_view::npos) return {};
  return std::string(sDecl.substr(n + 1, nEnd - n - 1));
}

// The action of the envelope's first body element: its namespace, "/" and
// its name (the form ASMX services answer to); empty without a namespace.
std::string sDerivedAction(CSoap& soap) {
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
  const std::string sTarget = "/" + std::string(svWithoutLeadingSlashes(sPath.empty() ? sOperation : sPath));
  // A name given twice keeps its last value.
  TSoapValues mParams;
  for (const SWSParameter& p : aParams) mParams[p.sName] = p.vValue;

  SPrepared prepared;
  if (!_bPrepareBody(sOperation, mParams, prepared)) return false;

  NHTTP::CHTTPRequest request;
  if (!_bBuildRequest(NHTTP::kMethodPost, 0, sTarget, {}, {}, request)) return false;
  // The host's own SOAPAction line names the action for either version.
  std::string sAction = prepared.sAction;
  const NHTTP::CHTTPHeader* pActionLine = request.pGetHeaderByName("SOAPAction");
  if (pActionLine) sAction = sUnquoted(pActionLine->sWriteValue());
  const std::string sHostType = vContentTypeText().sText();
  const std::string sCharset = prepared.sCharset.empty() ? std::string("utf-8") : prepared.sCharset;
  if (prepared.eVersion == ESoapVersion::k12) {
    // SOAP 1.2 carries the action as a parameter of its media type.
    if (pActionLine) request.RemoveHeaderByName("SOAPAction");
    std::string sType = bNamesSoap12(sHostType) ? sHostType : "application/soap+xml; charset=" + sCharset;
    request.SetContentType(std::string_view(sType));
    if (!sAction.empty() && !request.pGetHeader(NHTTP::kHdrContentType)->bHasParam(0, "action"))
      request.SetContentType(std::string_view(sType + "; action=" + sQuoted(sAction)));
  } else {
    // SOAP 1.1 services (ASMX, WCF) answer 415 to any other media type.
    std::string sType = NHTTP::bEqualsNoCase(svMediaType(sHostType), "text/xml")
                            ? sHostType
                            : "text/xml; charset=" + sCharset;
    request.SetContentType(std::string_view(sType));
    if (!pActionLine) request.SetHeaderByName("SOAPAction", sQuoted(sAction));
  }
  return _bSend(request, vBody());
}

bool CClientWSSoap::_bPrepareBody(const std::string& sOperation, const TSoapValues& mParams,
                                  SPrepared& prepared) {
  const CHostVariant& vCurrent = vBody();
  const CHostVariant vType = vContentTypeText();
  const bool bBuiltForOther = !m_sBuiltBody.empty() && vCurrent.bIsTextForm() &&
                              vCurrent.sText() == m_sBuiltBody && sOperation != m_sBuiltOperation;
  if (bBodyEmpty(vCurrent) || bBuiltForOther) {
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
  if (vCurrent.bIsFile() && !bBytes) {
    prepared.eVersion = bNamesSoap12(vType.sText()) ? ESoapVersion::k12 : ESoapVersion::k11;
    return true;
  }
  const std::string sText =
      bBytes ? std::string(vCurrent.abBytes().begin(), vCurrent.abBytes().end()) : vCurrent.sText();
  const bool bBuilt = !bBytes && !m_sBuiltBody.empty() && sText == m_sBuiltBody;
  prepared.sCharset = sDeclaredEncoding(sText);
  CSoap soap(bBytes ? NXml::kModeUtf8 : 0);
  if (!soap.bLoad(sText, bBytes ? NXml::kCodePageUtf8 : NXml::kCodePageAnsi)) {
    // Not an envelope: it goes as the host wrote it.
    prepared.eVersion = bNamesSoap12(vType.sText()) ? ESoapVersion::k12 : ESoapVersion::k11;
    return true;
  }
  prepared.eVersion = soap.eVersion();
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
      if (bBuilt) m_sBuiltBody = soap.sGetText();
    } else if (soap.eLastError() == ESoapError::kInvalidName) {
      return _bFailSoap(soap);
    }
    // Without that operation the body goes unchanged.
  }
  prepared.sAction = sDerivedAction(soap);
  return true;
}

bool CClientWSSoap::_bFailSoap(const CSoap& soap) {
  std::string sName = soap.bIsUtf8() ? NText::Utf8ToAnsi(soap.sErrorName()) : soap.sErrorName();
  if (soap.eLastError() == ESoapError::kInvalidName) return FailMessage(kMsgSoapInvalidName, sName.c_str());
  return FailMessage(kMsgSoapNoEnvelope, sName.c_str());
}

IClientWebService* pCreateSoapClient(IHostObject* pHost, std::optional<bool> oSecure) {
  auto* p = new (std::nothrow) CClientWSSoap(pHost);
  if (!p) return nullptr;
  if (oSecure) p->SetSecure(*oSecure);
  return p;
}

}  // namespace NWebService
