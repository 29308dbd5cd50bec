// NECommerce::CClientECommerce: what the shop connectors share behind
// IClientWebSrvECommerce: reference counting, the shop address, the
// connector settings (credentials), the last error, the log, the guard of
// required parameters, multipart bodies and the reports of failed exchanges.
//
// Ownership: the client references its host object from construction to
// destruction. It starts with a reference count of 0; the factory adds the
// first reference.
//
// Threads: one caller at a time; only the reference count is atomic. Log
// lines may be written from the HTTP library's threads.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/logfile.h"
#include "webservice/ecommerce.h"
#include "webservice/hostinterfaces.h"

namespace NRest {
struct SRestOptions;
}

namespace NECommerce {

// Log line kinds.
enum class ELogKind { kInfo, kException };

class CClientECommerce : public IClientWebSrvECommerce {
 public:
  explicit CClientECommerce(IHostObject* pHost);
  ~CClientECommerce() override;
  CClientECommerce(const CClientECommerce&) = delete;
  CClientECommerce& operator=(const CClientECommerce&) = delete;

  // --- IClientWebSrvECommerce, in slot order ----------------------------------
  std::uint32_t nAddRef() override;
  std::uint32_t nRelease() override;
  std::uint32_t nGetVersion() override { return 3; }
  const SECommerceError& pGetLastError() override { return m_lastError; }
  void GetLastError(SECommerceError* pOut) override;
  void vSlot5() override {}
  void SetURL(const CHostVariant* pUrl) override;
  void SetURL(const std::string& sUrl) override;
  void SetURL(const char* pszUrl) override;
  void SetSetting(std::int32_t nKey, const CHostVariant* pValue) override;
  void SetSetting(std::int32_t nKey, const std::string& sValue) override;
  void SetSetting(std::int32_t nKey, const char* pszValue) override;
  bool bLitXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  bool bRechercheXXX(CHostVariant* pOut, std::uint32_t nType, const TECommerceCriteria& criteria,
                     TECommerceParams& params) override;
  bool bCreerXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  bool bModifierXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  bool bSupprimerXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  bool bFilterByIDXXX(CHostVariant* pOut, std::uint32_t nType, std::uint32_t nOwnerType,
                      const TECommerceCriteria& criteria, TECommerceParams& params) override;
  bool bChangeEtatCmd(CHostVariant* pOut, const char* pszOrderId, const char* pszNewState,
                      TECommerceParams& params) override;
  bool bInitCreateXXX(CHostVariant* pOut, std::uint32_t nType, TECommerceParams& params) override;
  // Empty settings: false with message 8067. Otherwise certificate checks stay
  // on; the connector's CA file setting and time-out are applied.
  bool bInitHttpConfig(SECommerceHttpConfig* pConfig) override;
  // Trims, drops one trailing "/", keeps the address.
  void vSetURL(const char* pszUrl) override;

  // --- Shared by the connectors ------------------------------------------------
  // The shop address in UTF-8, without a trailing "/".
  std::string sShopUrl() const;
  const std::map<std::int32_t, std::string>& Settings() const { return m_settings; }
  bool bLogOn() const { return !m_sLogLocation.empty(); }
  const NLog::SLogSettings& LogSettings() const { return m_logSettings; }

  // True when params[nKey] is present and not empty; else message 8183 naming
  // pszName.
  bool bCheckParameter(std::int32_t nKey, const char* pszName, const TECommerceParams& params);
  // One part of a multipart form: the part name and its value (text, bytes or
  // a file value whose file is read).
  using TMultipartParts = std::map<std::string, CHostVariant>;
  // The body and its content type; false (error set) when a file cannot be
  // read or is larger than nMaxFileBytes.
  bool BuildMultipart(const TMultipartParts& parts, std::string& sBody, std::string& sContentType,
                      std::size_t nMaxFileBytes);
  // A failed exchange: message 8068 with the library's text, an "Exception"
  // log line, last error 0x46201777.
  void ReportException(const std::string& sWhat, const char* pszContext, int nNumber);
  // "[thread] context number word : text\r\ndetail" into the log (when on).
  void LogLine(ELogKind eKind, const char* pszContext, int nNumber, std::string_view svText,
               std::string_view svDetail);
  void LogLine(ELogKind eKind, const char* pszContext, int nNumber, std::string_view svText,
               const CHostVariant& vDetail);

  void SetError(std::uint32_t dwCode, std::string sMessage);
  void ClearError() { m_lastError = {}; }
  // The base's answer to an operation the connector does not offer (8173).
  bool bNotImplemented(const char* pszMethod);
  // A resource type without the operation (8174).
  bool bTypeNotHandled(std::uint32_t nType, const char* pszMethod);

 protected:
  // The HTTP options of one exchange from the connector's settings (see
  // bInitHttpConfig) and its answer size limit; false (error set) when the
  // settings are empty or the CA file cannot be read.
  bool bRestOptions(std::size_t nMaxBodyBytes, NRest::SRestOptions& options);
  // Called by the connector's constructor: its time-out, log and CA file
  // settings, and its default log file stem.
  void ReadSettings(const char* pszTimeoutKey, const char* pszLogKey, const char* pszCaFileKey,
                    std::string_view svLogStem);
  IHostObject* pHost() const { return m_pHost; }

 private:
  IHostObject* m_pHost;
  std::atomic<std::uint32_t> m_nRef{0};
  std::uint32_t m_dwTimeout = 0;  // seconds; 0: the library's 30 s
  std::string m_sLogLocation;
  NLog::SLogSettings m_logSettings;
  SECommerceError m_lastError;
  std::u16string m_wsUrl;
  std::map<std::int32_t, std::string> m_settings;
  std::string m_sCaFile;
};

}  // namespace NECommerce
