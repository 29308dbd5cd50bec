/*
 * The shared base of the shop connectors. It holds a reference on its host for its whole life,
 * counts its own references and deletes itself when the count reaches zero. It stores the shop
 * address as UTF-16 text without a trailing slash, and the connector settings as text keyed by
 * number. The eight resource operations answer false with a "not implemented" error until a
 * connector overrides them. Every failure goes through SetError into m_lastError, and GetLastError
 * copies it out. ReadSettings, called from a connector's constructor, supplies the time-out, log
 * location and CA file that bInitHttpConfig and logging use later.
 */
#include "ecommerce/ecommerceclient.h"

#include "ecommerce/ecommerceerrors.h"
#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"

namespace NECommerce {

CClientECommerce::CClientECommerce(IHostObject* pHost) : m_pHost(pHost) {
  // The host reference is taken only when a host is given, and the destructor releases it under
  // the same test, so building with a null host stays balanced.
  if (m_pHost) m_pHost->nAddRef();
}

CClientECommerce::~CClientECommerce() {
  if (m_pHost) m_pHost->nRelease();
}

void CClientECommerce::ReadSettings(const char* pszTimeoutKey, const char* pszLogKey,
                                    const char* pszCaFileKey, std::string_view svLogStem) {
  // Without a host the defaults remain: a time-out of 0 and an empty log location, so logging
  // stays off.
  if (!m_pHost) return;
  m_dwTimeout = m_pHost->dwGetSetting(pszTimeoutKey);
  m_pHost->vGetSettingText(&m_sLogLocation, pszLogKey);
  m_pHost->vGetSettingText(&m_sCaFile, pszCaFileKey);
  // If no log settings can be made from the location, clearing it makes bLogOn false, so LogLine
  // then writes nothing.
  if (!NLog::MakeLogSettings(m_sLogLocation, svLogStem, 0, m_logSettings)) m_sLogLocation.clear();
}

std::uint32_t CClientECommerce::nAddRef() { return ++m_nRef; }

// The decrement and the read are one atomic step. The local copy is returned because the object is
// already deleted when it reaches zero, so no member may be touched after the delete.
std::uint32_t CClientECommerce::nRelease() {
  std::uint32_t n = --m_nRef;
  if (n == 0) delete this;
  return n;
}

void CClientECommerce::GetLastError(SECommerceError* pOut) {
  // A null pOut is ignored.
  if (pOut) *pOut = m_lastError;
}

void CClientECommerce::SetURL(const CHostVariant* pUrl) {
  std::string s;
  // A null variant leaves the text empty, which clears the address.
  if (pUrl) pUrl->bGetText(s);
  vSetURL(s.c_str());
}

void CClientECommerce::SetURL(const std::string& sUrl) { vSetURL(sUrl.c_str()); }

void CClientECommerce::SetURL(const char* pszUrl) { vSetURL(pszUrl); }

// Example: " shop/api/ " becomes "shop/api". Only one trailing slash is dropped, so "x//" becomes
// "x/". The text is widened from the host code page here, and sShopUrl turns it into UTF-8.
void CClientECommerce::vSetURL(const char* pszUrl) {
  std::string s = pszUrl ? pszUrl : "";
  NText::TrimSpaces(s);
  if (!s.empty() && s.back() == '/') s.pop_back();
  m_wsUrl = NText::AnsiToWide(s);
}

std::string CClientECommerce::sShopUrl() const { return NText::WideToUtf8(m_wsUrl); }

void CClientECommerce::SetSetting(std::int32_t nKey, const CHostVariant* pValue) {
  std::string s;
  if (pValue) pValue->bGetText(s);
  // A repeated key replaces the earlier value. Even an empty value makes the map non-empty, which
  // is the only thing bInitHttpConfig tests.
  m_settings[nKey] = std::move(s);
}

void CClientECommerce::SetSetting(std::int32_t nKey, const std::string& sValue) { m_settings[nKey] = sValue; }

void CClientECommerce::SetSetting(std::int32_t nKey, const char* pszValue) {
  m_settings[nKey] = pszValue ? pszValue : "";
}

void CClientECommerce::SetError(std::uint32_t dwCode, std::string sMessage) {
  m_lastError.dwCode = dwCode;
  m_lastError.sMessage = std::move(sMessage);
}

// Returns false so that each stub can end with "return bNotImplemented(...)". The inserts are the
// qualified method name, for example "NECommerce::CClientECommerce::bLitXXX", and the connector's
// name.
bool CClientECommerce::bNotImplemented(const char* pszMethod) {
  std::string sMethod = std::string("NECommerce::CClientECommerce::") + pszMethod;
  SetError(kErrNotImplemented, NHostBridge::sMessageText(kMsgNotImplemented, sMethod.c_str(), pszGetName()));
  return false;
}

bool CClientECommerce::bTypeNotHandled(std::uint32_t nType, const char* pszMethod) {
  // The message takes three inserts; the formatter takes two, so the
  // connector's name is put into the pattern before the other two.
  CHostVariant vType = CHostVariant::FromInt64(nType);
  CHostVariant vMethod(pszMethod);
  std::string sText = NHostBridge::sMessage(kMsgTypeNotHandled, &vType, &vMethod);
  NText::ReplaceAll(sText, "%3", pszGetName());
  SetError(kErrTypeNotHandled, std::move(sText));
  return false;
}

bool CClientECommerce::bLitXXX(CHostVariant*, std::uint32_t, TECommerceParams&) {
  return bNotImplemented("bLitXXX");
}
bool CClientECommerce::bRechercheXXX(CHostVariant*, std::uint32_t, const TECommerceCriteria&,
                                     TECommerceParams&) {
  return bNotImplemented("bRechercheXXX");
}
bool CClientECommerce::bCreerXXX(CHostVariant*, std::uint32_t, TECommerceParams&) {
  return bNotImplemented("bCreerXXX");
}
bool CClientECommerce::bModifierXXX(CHostVariant*, std::uint32_t, TECommerceParams&) {
  return bNotImplemented("bModifierXXX");
}
bool CClientECommerce::bSupprimerXXX(CHostVariant*, std::uint32_t, TECommerceParams&) {
  return bNotImplemented("bSupprimerXXX");
}
bool CClientECommerce::bFilterByIDXXX(CHostVariant*, std::uint32_t, std::uint32_t, const TECommerceCriteria&,
                                      TECommerceParams&) {
  return bNotImplemented("bFilterByIDXXX");
}
bool CClientECommerce::bChangeEtatCmd(CHostVariant*, const char*, const char*, TECommerceParams&) {
  return bNotImplemented("bChangeEtatCmd");
}
bool CClientECommerce::bInitCreateXXX(CHostVariant*, std::uint32_t, TECommerceParams&) {
  return bNotImplemented("bInitCreateXXX");
}

bool CClientECommerce::bInitHttpConfig(SECommerceHttpConfig* pConfig) {
  // Presence of any one setting is enough to pass; no particular key is required.
  if (m_settings.empty()) {
    SetError(kErrNoCredentials, NHostBridge::sMessage(kMsgNoCredentials));
    return false;
  }
  // With a null config the call only checks that settings exist.
  if (!pConfig) return true;
  pConfig->bValidateCertificates = true;
  pConfig->sCaFile = m_sCaFile;
  // Zero keeps the config's own default time-out; a setting of 45 gives 45 seconds.
  if (m_dwTimeout) pConfig->timeout = std::chrono::seconds(m_dwTimeout);
  return true;
}

bool CClientECommerce::bCheckParameter(std::int32_t nKey, const char* pszName,
                                       const TECommerceParams& params) {
  auto it = params.find(nKey);
  // An empty text counts as missing: it would name the whole list instead.
  if (it != params.end() && !it->second.bIsEmpty() && !(it->second.bIsTextForm() && !*it->second.pszText()))
    return true;
  // The message names the parameter by pszName, not by its numeric key.
  SetError(kErrMissingParameter, NHostBridge::sMessageText(kMsgMissingParameter, pszName));
  return false;
}

}  // namespace NECommerce
