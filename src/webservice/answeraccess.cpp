/*
 * Reads pieces of a received answer and turns them into host values. Each function takes the
 * answer read-only and builds its text, list or map fresh, so no call changes what a later call
 * sees.
 */
#include "webservice/answeraccess.h"

#include <string_view>

#include "http/httptables.h"

namespace NWebService {
namespace {

CHostVariant TextValue(std::string s) {
  CHostVariant v;
  v.SetText(std::move(s));
  return v;
}

std::string sContentId(const NHTTP::CMimeEntity& part) {
  const NHTTP::CHTTPHeader* p = part.Headers().pGetByName("Content-ID");
  return p ? p->sValueText() : std::string();
}

}  // namespace

bool bAnswerContentType(const NHTTP::CHTTPAnswer& answer, int& nId) {
  if (!answer.bHasContentType()) return false;
  nId = answer.nContentType();
  return true;
}

bool bAnswerHeaderParameter(const NHTTP::CHTTPAnswer& answer, int nHeaderId, const std::string& sName,
                            CHostVariant& vOut) {
  const NHTTP::CHTTPHeader* p = answer.pGetHeader(nHeaderId);
  if (!p) return false;
  vOut.SetText(p->sParam(0, sName));
  return true;
}

CHostVariant AnswerHeaderValue(const NHTTP::CHTTPAnswer& answer, int nHeaderId, int nIndex) {
  const NHTTP::CHTTPHeader* p = answer.pGetHeader(nHeaderId);
  // A negative index, or one past the header's last value (index 2 of a header with two values),
  // gives an empty value rather than a failure.
  if (!p || nIndex < 0 || static_cast<std::size_t>(nIndex) >= p->nValues()) return {};
  return TextValue(p->sValueText(static_cast<std::size_t>(nIndex)));
}

CHostVariant AnswerCookies(const NHTTP::CHTTPAnswer& answer) {
  return TextValue(answer.Cookies().sAllCookies());
}

TWSValueMap AnswerAttachments(const NHTTP::CHTTPAnswer& answer) {
  TWSValueMap m;
  const NHTTP::CMimeEntity& body = answer.Body();
  if (answer.nContentType() != NHTTP::kMimeMultipartRelated || body.aParts().empty()) return m;
  const NHTTP::CHTTPHeader* pType = answer.pGetHeader(NHTTP::kHdrContentType);
  std::string sStart = pType ? pType->sParam(0, "start") : std::string();
  const NHTTP::CMimeEntity* pRoot = &body.aParts().front();
  // When "start" is given but no part carries that Content-ID, pRoot stays null and every part
  // comes back as an attachment.
  if (!sStart.empty()) {
    pRoot = nullptr;
    for (const NHTTP::CMimeEntity& part : body.aParts())
      if (sContentId(part) == sStart) {
        pRoot = &part;
        break;
      }
  }
  for (const NHTTP::CMimeEntity& part : body.aParts())
    if (&part != pRoot) m.emplace(sContentId(part), part.vContent());
  return m;
}

CHostVariant AnswerText(const NHTTP::CHTTPAnswer& answer, bool bAsLines) {
  const std::string& s = answer.sMessageText();
  if (!bAsLines) return TextValue(s);
  std::vector<CHostVariant> aLines;
  std::string_view sRest = s;
  // Splitting "a\r\nb" gives "a" and "b". A trailing CR LF adds no empty last line, and an empty
  // text gives an empty list.
  while (!sRest.empty()) {
    std::size_t n = sRest.find("\r\n");
    aLines.push_back(TextValue(std::string(sRest.substr(0, n))));
    if (n == std::string_view::npos) break;
    sRest.remove_prefix(n + 2);
  }
  CHostVariant v;
  v.SetList(std::move(aLines));
  return v;
}

CHostVariant AnswerRawBody(const NHTTP::CHTTPAnswer& answer) {
  CHostVariant v;
  const std::string& s = answer.sRawBody();
  // An answer with no status and no body leaves the value unset, while a known status with an
  // empty body gives an empty byte buffer.
  if (answer.nStatusId() != NHTTP::kStatusNone || !s.empty()) v.SetBytes(s.data(), s.size());
  return v;
}

}  // namespace NWebService
