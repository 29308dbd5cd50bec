/*
 * Answers Directions requests, either as the raw JSON text in a host variant or as a decoded route
 * record. Each public entry point builds an SDirectionsQuery through Query. _bDirections then
 * checks the mode and builds the relative address, and for routes only it looks that address up in
 * the bounded cache before _bAsk sends one GET and reads the status. Errors go to the route's
 * vError or to the answer variant, and exceptions become an "unreachable" failure.
 */
#include "google/googlemaps.h"

#include <chrono>
#include <exception>

#include "foundation/codepage.h"
#include "foundation/system.h"
#include "google/googleapi.h"
#include "google/googleerror.h"
#include "google/googlemessages.h"
#include "google/googlesettings.h"
#include "google/routereader.h"
#include "hostbridge/hostbridge.h"
#include "json/json.h"
#include "rest/restclient.h"

namespace NGoogleApi {
namespace {

// Directions answers are a few hundred kilobytes at most.
constexpr std::size_t kMaxAnswerBytes = std::size_t(16) << 20;

// The body size is capped; a nonzero WEBSERVICE_TIMEOUT setting, in minutes, replaces the default
// timeout, and WEBSERVICE_CAFILE names an extra CA file.
NRest::SRestOptions RestOptions(IHostObject* pHost) {
  NRest::SRestOptions o;
  o.nMaxBodyBytes = kMaxAnswerBytes;
  if (!pHost) return o;
  if (std::uint32_t nMinutes = pHost->dwGetSetting("WEBSERVICE_TIMEOUT"))
    o.timeout = std::chrono::minutes(nMinutes);
  pHost->vGetSettingText(&o.sExtraCaFile, "WEBSERVICE_CAFILE");
  return o;
}

// Where the error of a request goes: the record's field or the caller's variant.
CHostVariant& ErrorTarget(CHostVariant* pAnswer, SGoogleRoute* pRoute) {
  // With a route, the error goes to its vError and pAnswer is null; otherwise pAnswer is the
  // target, so one of the two must be set.
  return pRoute ? pRoute->vError : *pAnswer;
}

std::string sStatusText(const std::string& sStatus, const std::string& sMessage) {
  // Status "REQUEST_DENIED" with message "Bad key" gives "REQUEST_DENIED: Bad key"; an empty
  // status gives "(no status)".
  std::string s = sStatus.empty() ? std::string("(no status)") : sStatus;
  return sMessage.empty() ? s : s + ": " + sMessage;
}

}  // namespace

CGoogleMaps::CGoogleMaps(CGoogleApi* pParent)
    : m_ref(pParent), m_pParent(pParent), m_pHost(pParent->pHost()), m_cache(CacheLimits(m_pHost)) {
  if (m_pHost) {
    m_pHost->nAddRef();
    // The language is read once here, so later changes to the host's language do not reach
    // requests from this client.
    m_sLanguage = NSystem::LanguageCode(m_pHost->nGetLanguage());
  }
}

CGoogleMaps::~CGoogleMaps() {
  if (m_pHost) m_pHost->nRelease();
}

IGoogleApi* CGoogleMaps::pGetParent() {
  m_pParent->nAddRef();
  return m_pParent;
}

SDirectionsQuery CGoogleMaps::Query(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                                    std::int64_t nDepartureTime,
                                    const SGoogleDirectionsOptions* pOptions) const {
  SDirectionsQuery q;
  q.sOrigin = pszOrigin ? pszOrigin : "";
  q.sDestination = pszDestination ? pszDestination : "";
  q.nMode = nMode;
  q.nDepartureTime = nDepartureTime;
  q.sLanguage = m_sLanguage;
  q.sKey = m_pParent->sKey();
  if (pOptions) {
    q.aWaypoints = pOptions->aWaypoints;
    q.nArrivalTime = pOptions->nArrivalTime;
    // The options' waypoints and arrival time replace those of the query, and a non-empty option
    // language overrides the host's.
    if (!pOptions->sLanguage.empty()) q.sLanguage = pOptions->sLanguage;
  }
  return q;
}

bool CGoogleMaps::bDirections(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                              std::int64_t nDepartureTime, CHostVariant* pAnswer) {
  // A null output pointer returns false with no error set, since there is nowhere to put one.
  if (!pAnswer) return false;
  return _bDirections(Query(pszOrigin, pszDestination, nMode, nDepartureTime, nullptr), pAnswer, nullptr);
}

bool CGoogleMaps::bDirections(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                              std::int64_t nDepartureTime, SGoogleRoute* pRoute) {
  if (!pRoute) return false;
  return _bDirections(Query(pszOrigin, pszDestination, nMode, nDepartureTime, nullptr), nullptr, pRoute);
}

bool CGoogleMaps::bDirectionsWith(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                                  std::int64_t nDepartureTime, const SGoogleDirectionsOptions& options,
                                  CHostVariant* pAnswer) {
  if (!pAnswer) return false;
  return _bDirections(Query(pszOrigin, pszDestination, nMode, nDepartureTime, &options), pAnswer, nullptr);
}

bool CGoogleMaps::bDirectionsWith(const char* pszOrigin, const char* pszDestination, std::uint32_t nMode,
                                  std::int64_t nDepartureTime, const SGoogleDirectionsOptions& options,
                                  SGoogleRoute* pRoute) {
  if (!pRoute) return false;
  return _bDirections(Query(pszOrigin, pszDestination, nMode, nDepartureTime, &options), nullptr, pRoute);
}

bool CGoogleMaps::_bDirections(const SDirectionsQuery& q, CHostVariant* pAnswer, SGoogleRoute* pRoute) {
  // The output is reset first, so a failure leaves only the error and never part of an earlier
  // route.
  if (pRoute) *pRoute = SGoogleRoute{};
  if (pAnswer) pAnswer->Clear();
  CHostVariant& vError = ErrorTarget(pAnswer, pRoute);
  try {
    // Modes above kGoogleModeTransit fail here with the mode number as the insert; mode 0 passes
    // and sends no mode parameter.
    if (q.nMode > kGoogleModeTransit) {
      CHostVariant vMode = CHostVariant::FromUInt64(q.nMode);
      SetFailure(vError, kMsgBadMode, &vMode);
      return false;
    }
    std::string sAddress = sDirectionsAddress(q);
    // Only route requests use the cache, and text answers always go to the service. The cache key
    // is the whole relative address, including key and language.
    if (pRoute) {
      if (auto oCached = m_cache.oFind(sAddress)) {
        *pRoute = std::move(*oCached);
        return true;
      }
    }
    return _bAsk(sAddress, pAnswer, pRoute);
  } catch (const std::exception& e) {
    CHostVariant vWhy(e.what());
    SetFailure(vError, kMsgUnreachable, &vWhy);
  } catch (...) {
    CHostVariant vWhy("unknown failure");
    SetFailure(vError, kMsgUnreachable, &vWhy);
  }
  return false;
}

// One GET, then the answer's status decides: OK fills the output, NOT_FOUND
// and ZERO_RESULTS are answers without a route (true, and cached), anything
// else is the service's refusal.
bool CGoogleMaps::_bAsk(const std::string& sAddress, CHostVariant* pAnswer, SGoogleRoute* pRoute) {
  CHostVariant& vError = ErrorTarget(pAnswer, pRoute);
  NRest::SRestResponse resp;
  std::string sUrl = sBaseUrl(m_pHost, kSettingMapsUrl, kDefaultMapsUrl) + sAddress;
  if (!NRest::bSend("GET", sUrl, "", "", RestOptions(m_pHost), resp)) {
    // The client's reasons are UTF-8; messages are in the host's code page.
    CHostVariant vWhy(NText::Utf8ToAnsi(resp.sError));
    SetFailure(vError, kMsgUnreachable, &vWhy);
    return false;
  }
  std::string sText = NText::Utf8ToAnsi(resp.sBody);
  NJSON::CJSON doc;
  // root stays on kNoNode when parsing fails, and the next check treats that like a body without
  // "status".
  CJsonRead root(doc.tree(), NJSON::kNoNode);
  if (doc.bParse(sText)) root = CJsonRead::Root(doc);
  if (!root.bIsObject() || !root["status"].bExists()) {
    CHostVariant vStatus = CHostVariant::FromInt64(resp.nStatus);
    CHostVariant vWhy(resp.sReason.empty() ? std::string("no directions status") : resp.sReason);
    vError.SetError(kGoogleErrService, NHostBridge::sMessage(kMsgUnreadable, &vStatus, &vWhy));
    return false;
  }
  std::string sStatus = root["status"].sText();
  if (sStatus == "OK") {
    if (pAnswer) {
      pAnswer->SetText(std::move(sText));
      return true;
    }
    // A route that fails to decode is cleared and reported as unreadable, and nothing is cached.
    if (!bReadRoute(root, *pRoute)) {
      *pRoute = SGoogleRoute{};
      CHostVariant vStatus = CHostVariant::FromInt64(resp.nStatus);
      CHostVariant vWhy("route without legs");
      pRoute->vError.SetError(kGoogleErrService, NHostBridge::sMessage(kMsgUnreadable, &vStatus, &vWhy));
      return false;
    }
    m_cache.Insert(sAddress, *pRoute);
    return true;
  }
  std::string sWhy = sStatusText(sStatus, root["error_message"].sText());
  if (sStatus == "NOT_FOUND" || sStatus == "ZERO_RESULTS") {
    NHostBridge::SetErrorMessage(vError, kGoogleErrNoRoute, kMsgServiceError, sWhy.c_str());
    // The record inserted already carries the kGoogleErrNoRoute error set just above, so a cache
    // hit repeats that error without a new GET.
    if (pRoute) m_cache.Insert(sAddress, *pRoute);
    return true;
  }
  // Any other status fails with the status and message text, and nothing is cached.
  SetServiceError(vError, sWhy);
  return false;
}

}  // namespace NGoogleApi
