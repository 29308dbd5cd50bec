// The exchanges of the PrestaShop connector: one request through the shared
// REST adapter, Basic authentication by key, request and response log lines
// (the key never written), and the shop's status and error documents.

#include "ecommerce/ecommerceerrors.h"
#include "ecommerce/prestashopanswer.h"
#include "ecommerce/prestashopclient.h"
#include "foundation/codepage.h"
#include "foundation/requestid.h"
#include "foundation/system.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "rest/restclient.h"

namespace NECommerce {
namespace {

constexpr const char* kContext = "NECommerce::CClientPrestashop::__bExecuteXXX";
constexpr const char* kContextThen = "NECommerce::CClientPrestashop::__bThen";

// Every content type except multipart, image and octet-stream counts as text. An empty type counts
// as text, so bodiless requests and plain bodies are logged in full.
bool bIsText(const std::string& sContentType) {
  return sContentType.rfind("multipart/", 0) != 0 && sContentType.rfind("image/", 0) != 0 &&
         sContentType.rfind("application/octet-stream", 0) != 0;
}

// The request as the log shows it: the credentials are replaced, binary
// bodies are summed up by their size.
std::string sRequestText(const char* pszMethod, const std::string& sUrl, const std::string& sBody,
                         const std::string& sContentType) {
  // The authorization header is written as a fixed placeholder, so the key never reaches the log.
  std::string s = std::string(pszMethod) + " " + sUrl + " HTTP/1.1\r\nAuthorization: Basic ********\r\n";
  if (!sContentType.empty()) s += "Content-Type: " + sContentType + "\r\n";
  s += "\r\n";
  if (bIsText(sContentType))
    s += sBody;
  else
    s += "(" + std::to_string(sBody.size()) + " bytes)";
  return s;
}

}  // namespace

bool CClientPrestashop::__bSend(const char* pszMethod, const CRequestTarget& target, const std::string& sBody,
                                const std::string& sContentType, std::string& sAnswer,
                                std::string* psContentType) {
  NRest::SRestOptions options;
  // m_nMaxBytes goes into the options as the size limit; if the options cannot be built, the call
  // ends before any request.
  if (!bRestOptions(m_nMaxBytes, options)) return false;
  // An absent key setting gives an empty user name. The key is converted to UTF-8 and sent as
  // "key:", with an empty password.
  const std::string& sKey =
      Settings().count(kECSettingApiKey) ? Settings().at(kECSettingApiKey) : std::string();
  options.aHeaders.emplace_back("Authorization",
                                "Basic " + NText::Base64Encode(NText::AnsiToUtf8(sKey) + ":"));

  std::string sUrl = sShopUrl() + "/api/" + target.sText();
  // The request id pairs the request and response log lines; nStart is used for the elapsed
  // milliseconds logged as tps.
  std::uint64_t nRequestId = NRequestId::NewRequestId();
  std::uint64_t nStart = NSystem::TickCountMs();
  if (bLogOn()) {
    LogLine(ELogKind::kInfo, kContext, 0, sUrl + " request [" + std::to_string(nRequestId) + "]",
            sRequestText(pszMethod, sUrl, sBody, sContentType));
  }
  NRest::SRestResponse response;
  bool bAnswered = NRest::bSend(pszMethod, sUrl, sBody, sContentType, options, response);
  // A response is logged only when one arrived; a transport failure is reported just below
  // instead.
  if (bLogOn() && bAnswered) {
    std::string sDetail = response.sHead + "\r\n";
    if (bIsText(response.sContentType))
      sDetail += response.sBody;
    else
      sDetail += "(" + std::to_string(response.sBody.size()) + " bytes)";
    LogLine(ELogKind::kInfo, kContextThen, 0,
            sUrl + " response [" + std::to_string(nRequestId) +
                "] tps=" + std::to_string(static_cast<std::uint32_t>(NSystem::TickCountMs() - nStart)),
            sDetail);
  }
  if (!bAnswered) {
    ReportException(response.sError, kContext, static_cast<int>(response.eFailedStage));
    return false;
  }
  sAnswer = std::move(response.sBody);
  if (psContentType) *psContentType = response.sContentType;
  // Any 2xx status succeeds. For other statuses, sAnswer and the content type are still filled
  // before the error is set.
  if (response.nStatus >= 200 && response.nStatus < 300) return true;

  // A refused request: the shop's own error document says why; otherwise the
  // page it sent, or the status alone.
  std::string sText = NText::Utf8ToAnsi(sAnswer);
  SECommerceError err;
  if (bAnswerIsErrorDocument(sText, err)) {
    SetError(err.dwCode, err.sMessage);
  } else if (eAnswerFormat(sText) == EAnswerFormat::kOther) {
    SetError(kErrAnswerXml, sText);
  } else {
    std::string sStatus = std::to_string(response.nStatus);
    std::string sReason = NText::Utf8ToAnsi(response.sReason);
    std::string sMessage = NHostBridge::sMessageText(kMsgHttpStatus, sStatus.c_str(), sReason.c_str());
    if (!sText.empty()) sMessage += "\r\n" + sText;
    SetError(kErrAnswerXml, std::move(sMessage));
  }
  return false;
}

bool CClientPrestashop::_bHandle(const TAnswerHandler& handler, const std::string& sAnswerUtf8) {
  // Cleared before each handler call, so an error from a previous exchange cannot carry over into
  // this one.
  m_answerError = {};
  if (handler(NText::Utf8ToAnsi(sAnswerUtf8))) return true;
  SetError(m_answerError.dwCode, m_answerError.sMessage);
  return false;
}

bool CClientPrestashop::__bExecuteText(const char* pszMethod, const CRequestTarget& target,
                                       const TAnswerHandler& handler) {
  std::string sAnswer;
  if (!__bSend(pszMethod, target, "", "", sAnswer, nullptr)) return false;
  return _bHandle(handler, sAnswer);
}

bool CClientPrestashop::__bExecuteBytes(const CRequestTarget& target, CHostVariant& vOut) {
  std::string sAnswer, sContentType;
  // Always a GET; the bytes are kept as received, without code-page conversion.
  if (!__bSend("GET", target, "", "", sAnswer, &sContentType)) return false;
  // A shop that cannot serve the image answers with a document instead.
  if (sContentType.find("xml") != std::string::npos || sContentType.find("json") != std::string::npos) {
    // Only a recognised error document fails; any other XML or JSON answer is returned as bytes,
    // like an image.
    std::string sText = NText::Utf8ToAnsi(sAnswer);
    SECommerceError err;
    if (bAnswerIsErrorDocument(sText, err)) {
      SetError(err.dwCode, err.sMessage);
      return false;
    }
  }
  vOut.SetBytes(sAnswer.data(), sAnswer.size());
  return true;
}

bool CClientPrestashop::__bExecuteBody(const char* pszMethod, const CRequestTarget& target,
                                       const CHostVariant& vBody, const TAnswerHandler& handler) {
  std::string sBody;
  vBody.bGetText(sBody);
  NText::TrimSpaces(sBody);
  // The content type follows the trimmed body's first character: '<' gives XML, '{' gives JSON,
  // and anything else, including '[', gives text/plain. The trimmed body is sent converted to
  // UTF-8.
  const char* pszType = "text/plain";
  if (!sBody.empty() && sBody[0] == '<')
    pszType = "application/xml; charset=utf-8";
  else if (!sBody.empty() && sBody[0] == '{')
    pszType = "application/json; charset=utf-8";
  std::string sAnswer;
  if (!__bSend(pszMethod, target, NText::AnsiToUtf8(sBody), pszType, sAnswer, nullptr)) return false;
  return _bHandle(handler, sAnswer);
}

bool CClientPrestashop::__bExecuteMultipart(const CRequestTarget& target, const TMultipartParts& parts,
                                            const TAnswerHandler& handler) {
  std::string sBody, sContentType;
  // Builds the body and its multipart content type with m_nMaxBytes as the limit; a failure stops
  // the call before sending.
  if (!BuildMultipart(parts, sBody, sContentType, m_nMaxBytes)) return false;
  std::string sAnswer;
  if (!__bSend("POST", target, sBody, sContentType, sAnswer, nullptr)) return false;
  return _bHandle(handler, sAnswer);
}

}  // namespace NECommerce
