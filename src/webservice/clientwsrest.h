// The REST client: the HTTP method, and parameters sent as the query, a
// form-encoded body or a multipart/form-data body.
#pragma once
#include <cstdint>

#include "webservice/clientwsbase.h"

namespace NWebService {

class CClientWSRest : public CClientWebService {
 public:
  explicit CClientWSRest(IHostObject* pHost);

  // 1 (not set) is ignored.
  void SetMethod(std::int32_t nMethod) override;
  std::int32_t nMethod() const { return m_nMethod; }

  using CClientWebService::bExecute;
  // Methods without a body send the parameters as the query. Methods with a
  // body send the body set by the host (parameters in the query), else
  // multipart/form-data when that is the content type set, else the
  // parameters form-encoded.
  bool bExecute(const char* pszPath, const char* pszSubPath, const TWSParameters& aParams) override;
  // A POST or PUT given a text that starts with "<?xml " takes it as its body
  // (when none is set) instead of parameters.
  void ParseParameters(const char* pszText, TWSParameters* pOut) override;

 private:
  bool _bSendWithBody(const std::string& sPath, const TWSParameters& aParams);

  std::int32_t m_nMethod = 2;  // GET
};

}  // namespace NWebService
