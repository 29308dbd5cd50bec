// The SOAP client: builds (or completes) an envelope in its body and posts
// it over the generic client's exchange. The answer, a fault included, is
// left to the host to read.
//
// Version and media type: an envelope the client builds is SOAP 1.2 when the
// host's content type text names application/soap+xml, else SOAP 1.1. The
// envelope sent decides how it goes: SOAP 1.1 as text/xml with a SOAPAction
// header, SOAP 1.2 as application/soap+xml with an action parameter. The
// action is the host's "SOAPAction" header line when given, else the
// operation's namespace, "/" and its name.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "webservice/clientwsbase.h"
#include "webservice/soap.h"

namespace NWebService {

class CClientWSSoap : public CClientWebService {
 public:
  explicit CClientWSSoap(IHostObject* pHost);

  // The method is always POST.
  void SetMethod(std::int32_t) override {}
  const char* pszGetNamespace() override { return m_sNamespace.c_str(); }
  void SetNamespace(const char* psz) override { m_sNamespace = psz ? psz : ""; }

  using CClientWebService::bExecute;
  // Path, operation name (the path when none is given) and parameters: an
  // empty body gets a new envelope with the operation and its parameters; a
  // body already set gets the parameters filled into its operation. An
  // envelope the client built for another operation is built anew.
  bool bExecute(const char* pszPath, const char* pszOperation, const TWSParameters& aParams) override;

 private:
  struct SPrepared {
    ESoapVersion eVersion = ESoapVersion::k11;
    std::string sAction;   // derived from the envelope; the host's header line wins
    std::string sCharset;  // from the XML declaration
  };
  bool _bPrepareBody(const std::string& sOperation, const TSoapValues& mParams, SPrepared& prepared);
  bool _bFailSoap(const CSoap& soap);

  std::string m_sNamespace;
  // The envelope this client built last and its operation: a call for
  // another operation builds anew rather than send the old one again.
  std::string m_sBuiltBody;
  std::string m_sBuiltOperation;
};

// A new SOAP client with its count at 0 (the factory adds the caller's
// reference); oSecure, when given, sets the secure-transport flag.
IClientWebService* pCreateSoapClient(IHostObject* pHost, std::optional<bool> oSecure);

}  // namespace NWebService
