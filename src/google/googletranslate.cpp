/*
 * Translates texts through the Translation service's v2 endpoint, using a web service client the
 * host creates for each request. bTranslate wraps bTranslateList, which clears the outputs and
 * turns exceptions into an "unreachable" failure. _bTranslateList answers what it can from the
 * memory cache and sends the rest in one request, as GET or, when the parameters are long, as
 * POST. TakeAnswer stores the translations back by index, and TakeFailure reads service errors
 * from the answer's JSON error object.
 */
#include "google/googletranslate.h"

#include <exception>
#include <memory>

#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "google/googleapi.h"
#include "google/googleerror.h"
#include "google/googlemessages.h"
#include "google/googlesettings.h"
#include "hostbridge/hostbridge.h"
#include "json/json.h"
#include "webservice/clientwebservice.h"

namespace NGoogleApi {
namespace {

constexpr const char* kTranslateFolder = "language/translate";
constexpr const char* kTranslateLeaf = "v2";

struct SWebClientRelease {
  // The client from the host comes with a reference, and the unique_ptr releases it on every
  // return path of _bTranslateList.
  void operator()(IClientWebService* p) const { p->nRelease(); }
};
using PWebClient = std::unique_ptr<IClientWebService, SWebClientRelease>;

std::string sVariantText(const CHostVariant* p) {
  if (!p) return {};
  if (p->bIsBytes()) return std::string(p->abBytes().begin(), p->abBytes().end());
  return p->sText();
}

void SetUnreachable(CHostVariant& v, const std::string& sWhy) {
  CHostVariant vWhy(sWhy);
  SetFailure(v, kMsgUnreachable, &vWhy);
}

}  // namespace

CGoogleTranslate::CGoogleTranslate(CGoogleApi* pParent)
    : m_ref(pParent), m_pParent(pParent), m_pHost(pParent->pHost()), m_memory(CacheLimits(m_pHost)) {
  if (m_pHost) m_pHost->nAddRef();
}

CGoogleTranslate::~CGoogleTranslate() {
  if (m_pHost) m_pHost->nRelease();
}

IGoogleApi* CGoogleTranslate::pGetParent() {
  m_pParent->nAddRef();
  return m_pParent;
}

bool CGoogleTranslate::bTranslate(const char* pszText, std::string* pResult, const char* pszSource,
                                  const char* pszTarget, std::uint32_t nHtml, CHostVariant* pError) {
  std::vector<std::string> aResults;
  // A null text is sent as the empty string; when there are no results the output becomes empty.
  bool bOk = bTranslateList({pszText ? pszText : ""}, &aResults, pszSource, pszTarget, nHtml, pError);
  if (pResult) *pResult = aResults.empty() ? std::string() : std::move(aResults.front());
  return bOk;
}

bool CGoogleTranslate::bTranslateList(const std::vector<std::string>& aTexts,
                                      std::vector<std::string>* pResults, const char* pszSource,
                                      const char* pszTarget, std::uint32_t nHtml, CHostVariant* pError) {
  CHostVariant vOwnError;
  // A null error or result pointer is replaced by a local object, so the worker always has
  // somewhere to write.
  CHostVariant& vError = pError ? *pError : vOwnError;
  vError.Clear();
  std::vector<std::string> aOwnResults;
  std::vector<std::string>& aResults = pResults ? *pResults : aOwnResults;
  aResults.clear();
  try {
    return _bTranslateList(aTexts, aResults, pszSource ? pszSource : "", pszTarget ? pszTarget : "",
                           nHtml != 0, vError);
  } catch (const std::exception& e) {
    SetUnreachable(vError, e.what());
  } catch (...) {
    SetUnreachable(vError, "unknown failure");
  }
  return false;
}

bool CGoogleTranslate::_bTranslateList(const std::vector<std::string>& aTexts,
                                       std::vector<std::string>& aResults, const std::string& sSource,
                                       const std::string& sTarget, bool bHtml, CHostVariant& vError) {
  if (sTarget.empty()) {
    // Without a target language nothing is sent; a missing source is sent empty.
    SetFailure(vError, kMsgNoTarget);
    return false;
  }
  // The memory key joins the encoded pair and the text with a NUL, as in "en.de\0Hello", so the
  // pair and the text cannot run together.
  const std::string sPair = NText::UrlEncode(sSource) + "." + NText::UrlEncode(sTarget);
  // Already encoded: the web service client sends them as they are.
  std::vector<std::pair<std::string, std::string>> aParams = {
      {"key", NText::UrlEncode(m_pParent->sKey())},
      {"source", NText::UrlEncode(sSource)},
      {"target", NText::UrlEncode(sTarget)},
      {"format", bHtml ? "html" : "text"},
  };
  // Results start empty, one per input, so indices stay aligned when cached and fresh texts mix.
  aResults.assign(aTexts.size(), std::string());
  std::vector<SPending> aPending;
  for (std::size_t i = 0; i < aTexts.size(); ++i) {
    std::string sMemoryKey = sPair;
    sMemoryKey.push_back('\0');
    sMemoryKey += aTexts[i];
    if (auto oKnown = m_memory.oFind(sMemoryKey)) {
      aResults[i] = std::move(*oKnown);
      continue;
    }
    // Each text not in memory adds one "q" parameter, and aPending records its input index and
    // memory key in the same order, which TakeAnswer relies on.
    aParams.emplace_back("q", NText::UrlEncode(NText::AnsiToUtf8(aTexts[i])));
    aPending.push_back({i, std::move(sMemoryKey)});
  }
  if (aPending.empty()) return true;

  std::size_t nLength = aParams.size();
  // The length counts each name, "=" and value, plus one separator per parameter: key "k" alone
  // with value "abc" counts 1 + 1 + 1 + 3 = 6. Above kMaxGetParameterLength the request goes as
  // POST.
  for (const auto& [sName, sValue] : aParams) nLength += sName.size() + 1 + sValue.size();
  const bool bPost = nLength > kMaxGetParameterLength;
  PWebClient pClient(pNewWebClient(bPost, vError));
  // When there is no client, pNewWebClient has already set kMsgNoWebClient.
  if (!pClient) return false;
  if (!_bSend(*pClient, bPost, aParams, vError)) return false;
  // A 2xx answer gives true even if the body yields no translations, and those texts stay empty.
  TakeAnswer(*pClient, aPending, aResults);
  return true;
}

IClientWebService* CGoogleTranslate::pNewWebClient(bool bPost, CHostVariant& vError) {
  IHostServices* pServices = m_pHost ? m_pHost->pGetHostServices() : nullptr;
  CHostVariant vMethod(bPost ? "POST" : "GET");
  void* p = pServices ? pServices->pCreateObject(kHostKindWebServiceClient, m_pHost, &vMethod) : nullptr;
  if (!p) SetFailure(vError, kMsgNoWebClient);
  return static_cast<IClientWebService*>(p);
}

bool CGoogleTranslate::_bSend(IClientWebService& client, bool bPost,
                              const std::vector<std::pair<std::string, std::string>>& aParams,
                              CHostVariant& vError) {
  std::string sBase = sBaseUrl(m_pHost, kSettingTranslateUrl, kDefaultTranslateUrl);
  SServiceAddress address;
  // A base address that is not http or https fails with kMsgBadBaseUrl and the address.
  if (!bSplitServiceAddress(sBase, address)) {
    CHostVariant vUrl(sBase);
    SetFailure(vError, kMsgBadBaseUrl, &vUrl);
    return false;
  }
  client.bSetServer(address.sAuthority.c_str(), 0, address.bSecure);
  if (bPost) {
    // The body carries the parameters; the service still reads it as a GET.
    CHostVariant vHeader("X-HTTP-Method-Override: GET");
    client.SetHeaderText(&vHeader);
  }
  TWSParameters aList;
  aList.reserve(aParams.size());
  for (const auto& [sName, sValue] : aParams) {
    SWSParameter& p = aList.emplace_back();
    p.sName = sName;
    p.vValue.SetText(sValue);
    p.nFlags = 0;
  }
  // Path and sub-path, so that no "/" is added after the last segment.
  std::string sPath = address.sPath + kTranslateFolder;
  // A non-2xx status after a successful execute also goes to TakeFailure.
  if (client.bExecute(sPath.c_str(), kTranslateLeaf, aList)) {
    int nStatus = client.nGetHttpStatus();
    if (nStatus >= 200 && nStatus < 300) return true;
  }
  TakeFailure(client, vError);
  return false;
}

// {"data": {"translations": [{"translatedText": "..."}, ...]}}, one element
// per text sent, in order.
void CGoogleTranslate::TakeAnswer(IClientWebService& client, const std::vector<SPending>& aPending,
                                  std::vector<std::string>& aResults) {
  NJSON::CJSON doc;
  // If the body does not parse, the results stay as they were, which is empty for the texts sent.
  if (!doc.bParse(NText::Utf8ToAnsi(sVariantText(client.pGetAnswerBody())))) return;
  CJsonRead translations = CJsonRead::Root(doc)["data"]["translations"];
  // Only as many entries as the shorter of the two lists are used; an empty translatedText leaves
  // the result empty and is not remembered.
  for (std::size_t i = 0; i < aPending.size() && i < translations.nCount(); ++i) {
    std::string sText = translations[static_cast<std::uint32_t>(i)]["translatedText"].sText();
    if (sText.empty()) continue;
    aResults[aPending[i].nIndex] = sText;
    m_memory.Insert(aPending[i].sMemoryKey, std::move(sText));
  }
}

// The service's own JSON error when it sent one, else the client's error.
void CGoogleTranslate::TakeFailure(IClientWebService& client, CHostVariant& vError) {
  NJSON::CJSON doc;
  std::string sBody = sVariantText(client.pGetAnswerBody());
  if (!sBody.empty() && doc.bParse(NText::Utf8ToAnsi(sBody))) {
    std::string sText = sGoogleErrorText(CJsonRead::Root(doc));
    if (!sText.empty()) {
      SetServiceError(vError, sText);
      return;
    }
  }
  const char* pszError = client.pszGetLastError();
  // With no client message, a 403 gives "HTTP 403".
  std::string sWhy = pszError && *pszError ? pszError : "HTTP " + std::to_string(client.nGetHttpStatus());
  // A nonzero client error code is kept as the error number; otherwise the failure is reported as
  // unreachable.
  if (client.dwGetLastError() != 0) {
    vError.SetError(client.dwGetLastError(), sWhy);
  } else {
    SetUnreachable(vError, sWhy);
  }
}

}  // namespace NGoogleApi
