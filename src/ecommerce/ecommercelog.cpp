// Log lines of the connectors and the report of a failed exchange.
#include <cstdio>

#include "ecommerce/ecommerceclient.h"
#include "ecommerce/ecommerceerrors.h"
#include "foundation/codepage.h"
#include "foundation/system.h"
#include "hostbridge/hostbridge.h"

namespace NECommerce {

void CClientECommerce::LogLine(ELogKind eKind, const char* pszContext, int nNumber, std::string_view svText,
                               std::string_view svDetail) {
  // Every line is dropped while logging is off, as decided by ReadSettings.
  if (!bLogOn()) return;
  // Example: thread 12, context "Get", number 3, exception kind gives "[12] Get 3 Exception : "
  // followed by the text, CRLF and the detail. The info kind leaves the word empty, which gives
  // two spaces before the colon.
  std::string sLine = "[" + std::to_string(NSystem::CurrentThreadId()) + "] " +
                      (pszContext ? pszContext : "") + " " + std::to_string(nNumber) + " " +
                      (eKind == ELogKind::kException ? "Exception" : "") + " : ";
  sLine.append(svText);
  sLine += "\r\n";
  sLine.append(svDetail);
  NLog::WriteLogEntry(sLine.data(), sLine.size(), nullptr, m_logSettings);
}

void CClientECommerce::LogLine(ELogKind eKind, const char* pszContext, int nNumber, std::string_view svText,
                               const CHostVariant& vDetail) {
  std::string sDetail;
  vDetail.bGetText(sDetail);
  LogLine(eKind, pszContext, nNumber, svText, sDetail);
}

void CClientECommerce::ReportException(const std::string& sWhat, const char* pszContext, int nNumber) {
  // The library's text is UTF-8; messages are in the host's code page.
  std::string sText = NText::Utf8ToAnsi(sWhat);
  SetError(kErrException, NHostBridge::sMessageText(kMsgException, sText.c_str()));
  // The log repeats the message just stored, with nothing after the line break.
  LogLine(ELogKind::kException, pszContext, nNumber, m_lastError.sMessage, "");
}

}  // namespace NECommerce
