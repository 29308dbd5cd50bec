// The one adapter over the REST SDK's http_client, shared by the EBICS,
// e-commerce and Maps clients, so that the SDK's headers stay in one file.
// Never throws: SDK exceptions come back as a failure stage and a message.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace NRest {

struct SRestOptions {
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  bool bValidateCertificates = true;
  std::string sExtraCaFile;  // trusted besides the system bundle (private banks, tests)
  std::vector<std::pair<std::string, std::string>> aHeaders;
  std::size_t nMaxBodyBytes = std::size_t(1) << 30;  // answers larger than this fail
};

// Where an SDK exception was raised.
enum class ERestStage : int {
  kNone = 0,
  kSend = 2,      // building the client or sending the request
  kResponse = 3,  // waiting for the status and headers
  kBody = 4,      // reading the body
};

struct SRestResponse {
  int nStatus = 0;
  std::string sReason;
  std::string sContentType;
  std::string sHead;  // status line and headers, as received
  std::string sBody;
  ERestStage eFailedStage = ERestStage::kNone;
  std::string sError;  // the exception's message when eFailedStage is set
};

// Sends one request and waits for the whole answer. Returns false when no
// HTTP answer came (eFailedStage and sError say why); any status counts as an
// answer. Clients are kept per base URL and options, so that the connections
// and the loaded trust store serve every later request.
bool bSend(const std::string& sMethod, const std::string& sUrl, const std::string& sBody,
           const std::string& sContentType, const SRestOptions& options, SRestResponse& response);

// Drops the kept clients (tests, and a host that changes its trust settings).
void ResetClients();

}  // namespace NRest
