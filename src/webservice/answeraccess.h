// What a web service client reads back from its last answer: the main
// content, header values and parameters, cookies, the attachments of a
// multipart/related answer and the message text.
#pragma once
#include <string>

#include "http/httpanswer.h"
#include "webservice/clientwebservice.h"

namespace NWebService {

// Content type identifier in effect for the answer's Content-Type; false
// when the answer has none.
bool bAnswerContentType(const NHTTP::CHTTPAnswer& answer, int& nId);
// Parameter sName of the header's first value (text; empty when missing);
// false when the header is absent.
bool bAnswerHeaderParameter(const NHTTP::CHTTPAnswer& answer, int nHeaderId, const std::string& sName,
                            CHostVariant& vOut);
// The text of value nIndex of the header; an empty value when the header or
// the value is absent.
CHostVariant AnswerHeaderValue(const NHTTP::CHTTPAnswer& answer, int nHeaderId, int nIndex);
// "name=value" of every cookie the answer set, joined by "; ".
CHostVariant AnswerCookies(const NHTTP::CHTTPAnswer& answer);
// The parts of a multipart/related answer other than its root (the part
// named by "start", else the first), by Content-ID; empty otherwise.
TWSValueMap AnswerAttachments(const NHTTP::CHTTPAnswer& answer);
// The message text as received; with bAsLines a list of its CR LF lines.
CHostVariant AnswerText(const NHTTP::CHTTPAnswer& answer, bool bAsLines);
// The raw body as a byte buffer (empty value when there is none).
CHostVariant AnswerRawBody(const NHTTP::CHTTPAnswer& answer);

}  // namespace NWebService
