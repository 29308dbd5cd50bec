// The SOAP exchanges of the Magento connector: the session frame, requests
// from the module's templates, one POST through the shared REST adapter, and
// log lines in which the API key and the session never appear.

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/magentoanswer.h"
#include "ecommerce/magentoclient.h"
#include "ecommerce/magentoerrors.h"
#include "foundation/codepage.h"
#include "foundation/requestid.h"
#include "foundation/system.h"
#include "hostbridge/hostbridge.h"
#include "resources/magentotemplates.h"
#include "rest/restclient.h"
#include "xml/xmlescape.h"

namespace NECommerce {
namespace {

// The response log line uses this fixed context, while the request line is logged under the action
// name.
constexpr const char* kContextThen = "NECommerce::CClientMagento::__bExecuteSOAP";

// Control characters other than tab, CR and LF cannot travel in XML 1.0.
bool bHasControl(std::string_view sv) {
  // Bytes from 0x80 up are not flagged, so multi-byte UTF-8 or code-page text passes.
  for (unsigned char c : sv)
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') return true;
  return false;
}

// The contents of the credential elements replaced, for the log.
std::string sRedacted(std::string s) {
  // A name counts only as a start tag: it must be preceded by '<' or by a prefix's ':', and
  // followed by '>' or a space. Closing tags fail this because '/' comes before the name. For
  // example, "<ns1:apiKey>abc</ns1:apiKey>" becomes "<ns1:apiKey>********</ns1:apiKey>".
  // Self-closing tags are left alone.
  for (std::string_view svName : {"apiKey", "sessionId", "loginReturn"}) {
    std::size_t nPos = 0;
    while ((nPos = s.find(svName, nPos)) != std::string::npos) {
      std::size_t nAfter = nPos + svName.size();
      bool bStartTag = nPos > 0 && (s[nPos - 1] == '<' || s[nPos - 1] == ':') && nAfter < s.size() &&
                       (s[nAfter] == '>' || s[nAfter] == ' ');
      nPos = nAfter;
      if (!bStartTag) continue;
      std::size_t nOpenEnd = s.find('>', nAfter);
      if (nOpenEnd == std::string::npos || s[nOpenEnd - 1] == '/') continue;
      std::size_t nClose = s.find("</", nOpenEnd);
      if (nClose == std::string::npos) continue;
      s.replace(nOpenEnd + 1, nClose - nOpenEnd - 1, "********");
      // This skips past the '>' and the eight asterisks so the same element is not matched again.
      nPos = nOpenEnd + 9;
    }
  }
  return s;
}

}  // namespace

// The template number is quoted when the template is missing. Every non-markup value is checked
// for control characters before any substitution, so one bad value refuses the whole request.
std::string CClientMagento::BuildRequest(std::uint32_t nTemplate,
                                         const std::vector<SPlaceholder>& placeholders) {
  std::string_view svTemplate = NResources::svMagentoTemplate(nTemplate);
  if (svTemplate.empty()) {
    CHostVariant vNumber = CHostVariant::FromInt64(nTemplate);
    SetError(kErrNotImplemented, NHostBridge::sMessage(kMsgMagentoNoTemplate, &vNumber));
    return {};
  }
  for (const SPlaceholder& p : placeholders) {
    if (!p.bMarkup && bHasControl(p.sValue)) {
      std::string sName(p.svName);
      SetError(kErrBadValue, NHostBridge::sMessageText(kMsgMagentoBadText, sName.c_str()));
      return {};
    }
  }
  // One pass: a value is never searched for placeholders itself.
  std::string sOut;
  std::size_t nPos = 0;
  while (nPos < svTemplate.size()) {
    std::size_t nOpen = svTemplate.find("{{", nPos);
    std::size_t nClose = nOpen == std::string_view::npos ? nOpen : svTemplate.find("}}", nOpen + 2);
    if (nClose == std::string_view::npos) break;
    sOut.append(svTemplate.substr(nPos, nOpen - nPos));
    std::string_view svName = svTemplate.substr(nOpen + 2, nClose - nOpen - 2);
    const SPlaceholder* pFound = nullptr;
    // There is no break, so the last placeholder with a duplicate name wins.
    for (const SPlaceholder& p : placeholders)
      if (p.svName == svName) pFound = &p;
    // An unknown name is copied back with its braces. For example, {{SESSIONID}} survives the
    // first pass of _bInSession.
    if (!pFound)
      sOut.append(svTemplate.substr(nOpen, nClose + 2 - nOpen));
    else if (pFound->bMarkup)
      sOut += pFound->sValue;
    else
      NXml::AppendEscaped(sOut, pFound->sValue, true);
    nPos = nClose + 2;
  }
  if (nPos < svTemplate.size()) sOut.append(svTemplate.substr(nPos));
  return sOut;
}

// The base supplies the transport options, limited to m_nMaxBytes (64 MiB unless changed). The
// request id and start tick tie the request and response log lines together, and tps is the
// elapsed milliseconds.
bool CClientMagento::__bExecuteSOAP(const char* pszAction, const std::string& sRequest,
                                    const TAnswerHandler& handler) {
  NRest::SRestOptions options;
  if (!bRestOptions(m_nMaxBytes, options)) return false;

  std::string sUrl = sSoapUrl();
  std::string sBody = NText::AnsiToUtf8(sRequest);
  std::uint64_t nRequestId = NRequestId::NewRequestId();
  std::uint64_t nStart = NSystem::TickCountMs();
  if (bLogOn()) {
    LogLine(ELogKind::kInfo, pszAction, 0, sUrl + " request [" + std::to_string(nRequestId) + "]",
            "POST " + sUrl + " HTTP/1.1\r\nContent-Type: text/xml; charset=utf-8\r\n\r\n" + sRedacted(sBody));
  }
  NRest::SRestResponse response;
  bool bAnswered = NRest::bSend("POST", sUrl, sBody, "text/xml; charset=utf-8", options, response);
  if (bLogOn() && bAnswered) {
    LogLine(ELogKind::kInfo, kContextThen, 0,
            sUrl + " response [" + std::to_string(nRequestId) +
                "] tps=" + std::to_string(static_cast<std::uint32_t>(NSystem::TickCountMs() - nStart)),
            response.sHead + "\r\n" + sRedacted(response.sBody));
  }
  if (!bAnswered) {
    ReportException(response.sError, pszAction, static_cast<int>(response.eFailedStage));
    return false;
  }
  // Magento sends its faults with status 500; any answer goes to the handler.
  SECommerceError err;
  if (handler(response.sBody, err)) return true;
  // This runs only when the handler fails. A status other than 200 or 500 adds the HTTP status
  // line before the handler's message.
  if (response.nStatus != 200 && response.nStatus != 500) {
    // Not the SOAP server answering (a proxy's or the web server's page): say so first.
    std::string sStatus = std::to_string(response.nStatus);
    std::string sReason = NText::Utf8ToAnsi(response.sReason);
    err.sMessage =
        NHostBridge::sMessageText(kMsgHttpStatus, sStatus.c_str(), sReason.c_str()) + "\r\n" + err.sMessage;
  }
  SetError(err.dwCode, std::move(err.sMessage));
  return false;
}

bool CClientMagento::bLogin(std::string& sSessionId) {
  const auto& settings = Settings();
  auto sSetting = [&](std::int32_t nKey) {
    auto it = settings.find(nKey);
    return it == settings.end() ? std::string() : it->second;
  };
  // A missing single key is sent as an empty string. Only an empty settings map stops before the
  // network.
  if (settings.empty()) {
    // No credentials at all: the base's message, before any network access.
    return bInitHttpConfig(nullptr);
  }
  std::string sRequest =
      BuildRequest(5001, {{"USERNAME", sSetting(kECSettingUser)}, {"APIKEY", sSetting(kECSettingApiKey)}});
  if (sRequest.empty()) return false;
  return __bExecuteSOAP("Login", sRequest, [&](const std::string& sAnswer, SECommerceError& err) {
    NXml::CXmlDocument doc(NXml::kModeUtf8);
    if (!bLoadAnswer(sAnswer, doc, err)) return false;
    std::uint32_t iSession = nFindNamed(doc, "loginReturn");
    if (!iSession) {
      ApplyFaultRule(&doc, kErrMagentoLogin, "loginReturn", sAnswer, err);
      return false;
    }
    sSessionId = NText::Utf8ToAnsi(doc.GetData(iSession));
    return true;
  });
}

void CClientMagento::EndSession(const std::string& sSessionId) {
  std::string sRequest = BuildRequest(5002, {{"SESSIONID", sSessionId}});
  if (sRequest.empty()) return;
  // The outcome of the operation stands whatever endSession gives.
  SECommerceError saved = pGetLastError();
  __bExecuteSOAP("EndSession", sRequest, [](const std::string&, SECommerceError&) { return true; });
  SetError(saved.dwCode, std::move(saved.sMessage));
}

bool CClientMagento::_bInSession(const char* pszAction, std::uint32_t nTemplate,
                                 std::vector<SPlaceholder> placeholders, const TAnswerHandler& handler) {
  // Values are checked before the session is opened: a refused value costs
  // no login.
  std::string sRequest = BuildRequest(nTemplate, placeholders);
  if (sRequest.empty()) return false;
  std::string sSessionId;
  if (!bLogin(sSessionId)) return false;
  placeholders.push_back({"SESSIONID", sSessionId});
  sRequest = BuildRequest(nTemplate, placeholders);
  bool bOk = !sRequest.empty() && __bExecuteSOAP(pszAction, sRequest, handler);
  // Once login succeeds, endSession always runs, even when the build or the call failed. The
  // return value is the call's.
  EndSession(sSessionId);
  return bOk;
}

}  // namespace NECommerce
