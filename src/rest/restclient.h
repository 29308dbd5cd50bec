// The one HTTP client of the EBICS, e-commerce and Maps clients: one request
// and its whole answer over the module's own sockets and TLS channel, with
// the connection kept per server for the next request. The URL is parsed by
// the REST SDK's web::uri.
//
// Whatever the server does, a request ends within its time-out (an overall
// deadline, not a wait per read) and holds at most the head and body limits
// in memory. A request is sent once: a failure is reported to the caller,
// never repeated on a new connection behind its back (a signed EBICS request
// must not reach the bank twice). Never throws.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace NRest {

struct SRestOptions {
  // The whole exchange: connection, TLS handshake, sending and receiving.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
  bool bValidateCertificates = true;
  std::string sExtraCaFile;  // trusted besides the system bundle (private banks, tests)
  std::vector<std::pair<std::string, std::string>> aHeaders;
  std::size_t nMaxBodyBytes = std::size_t(1) << 30;  // answers larger than this fail
  std::size_t nMaxHeadBytes = 64 * 1024;             // status line and headers
};

// Where a request failed.
enum class ERestStage : int {
  kNone = 0,
  kSend = 2,      // the URL, the connection, the TLS handshake or sending the request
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
  std::string sError;  // why, when eFailedStage is set (UTF-8)
};

// Sends one request and waits for the whole answer. Returns false when no
// HTTP answer came (eFailedStage and sError say why); any status counts as an
// answer. Connections are kept per server and trust settings, so that later
// requests skip the connection and TLS handshake; one whose server has
// closed it meanwhile is dropped before use.
bool bSend(const std::string& sMethod, const std::string& sUrl, const std::string& sBody,
           const std::string& sContentType, const SRestOptions& options, SRestResponse& response);

// Closes the kept connections (tests, and a host that changes its trust
// settings). Nothing needs to be torn down at exit: no thread of ours runs.
void ResetClients();

}  // namespace NRest
