#include "rest/restclient.h"

#include <cpprest/http_client.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace NRest {
namespace {

using web::http::client::http_client;
using web::http::client::http_client_config;

// One trust store per extra CA file, loaded once and shared by every TLS
// connection: the system bundle plus the extra file.
X509_STORE* SharedTrustStore(const std::string& sExtraCaFile) {
  static std::mutex mutex;
  // Never destroyed: connections on the SDK's threads may use a store until exit.
  static auto& stores = *new std::map<std::string, X509_STORE*>;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = stores.find(sExtraCaFile);
  if (it != stores.end()) return it->second;
  X509_STORE* pStore = X509_STORE_new();
  X509_STORE_set_default_paths(pStore);
  if (!sExtraCaFile.empty()) X509_STORE_load_file(pStore, sExtraCaFile.c_str());
  stores[sExtraCaFile] = pStore;
  return pStore;
}

struct SClientKey {
  std::string sBase;
  std::string sCaFile;
  long long nTimeoutMs;
  bool bValidate;
  bool operator<(const SClientKey& o) const {
    return std::tie(sBase, sCaFile, nTimeoutMs, bValidate) <
           std::tie(o.sBase, o.sCaFile, o.nTimeoutMs, o.bValidate);
  }
};

std::mutex g_clientsMutex;
std::map<SClientKey, std::shared_ptr<http_client>> g_clients;

std::shared_ptr<http_client> ClientFor(const web::uri& uri, const SRestOptions& options) {
  web::uri_builder base;
  base.set_scheme(uri.scheme()).set_host(uri.host()).set_port(uri.port());
  SClientKey key{base.to_string(), options.sExtraCaFile, static_cast<long long>(options.timeout.count()),
                 options.bValidateCertificates};
  std::lock_guard<std::mutex> lock(g_clientsMutex);
  auto it = g_clients.find(key);
  if (it != g_clients.end()) return it->second;

  http_client_config config;
  config.set_timeout(std::chrono::duration_cast<std::chrono::microseconds>(options.timeout));
  config.set_validate_certificates(options.bValidateCertificates);
  std::string sCaFile = options.sExtraCaFile;
  config.set_ssl_context_callback([sCaFile](boost::asio::ssl::context& ctx) {
    SSL_CTX_set1_cert_store(ctx.native_handle(), SharedTrustStore(sCaFile));
  });
  auto pClient = std::make_shared<http_client>(key.sBase, config);
  g_clients[key] = pClient;
  return pClient;
}

std::string HeadText(const web::http::http_response& r) {
  std::string s = "HTTP/1.1 " + std::to_string(r.status_code()) + " " + r.reason_phrase() + "\r\n";
  for (const auto& h : r.headers()) s += h.first + ": " + h.second + "\r\n";
  return s;
}

}  // namespace

bool bSend(const std::string& sMethod, const std::string& sUrl, const std::string& sBody,
           const std::string& sContentType, const SRestOptions& options, SRestResponse& response) {
  response = SRestResponse{};
  ERestStage eStage = ERestStage::kSend;
  try {
    web::uri uri(sUrl);
    auto pClient = ClientFor(uri, options);
    web::http::http_request request(sMethod);
    web::uri_builder target;
    target.set_path(uri.path()).set_query(uri.query()).set_fragment(uri.fragment());
    request.set_request_uri(target.to_uri());
    for (const auto& h : options.aHeaders) request.headers().add(h.first, h.second);
    if (!sBody.empty() || sMethod != "GET") request.set_body(sBody, sContentType);

    auto task = pClient->request(request);
    eStage = ERestStage::kResponse;
    web::http::http_response r = task.get();
    response.nStatus = r.status_code();
    response.sReason = r.reason_phrase();
    response.sContentType = r.headers().content_type();
    response.sHead = HeadText(r);
    eStage = ERestStage::kBody;
    auto length = r.headers().content_length();
    if (length > options.nMaxBodyBytes) throw std::length_error("answer larger than the allowed size");
    // Once the body is all in, it goes straight into the answer's string
    // (extract_vector would hand over a vector to copy once more).
    r.content_ready().get();
    auto buffer = r.body().streambuf();
    std::size_t nBody = buffer.in_avail();
    if (nBody > options.nMaxBodyBytes) throw std::length_error("answer larger than the allowed size");
    response.sBody.resize(nBody);
    if (nBody && buffer.getn(reinterpret_cast<unsigned char*>(response.sBody.data()), nBody).get() != nBody)
      throw std::runtime_error("answer body cut short");
    return true;
  } catch (const std::exception& e) {
    response.eFailedStage = eStage;
    response.sError = e.what();
  } catch (...) {
    response.eFailedStage = eStage;
    response.sError = "unknown failure";
  }
  return false;
}

void ResetClients() {
  std::lock_guard<std::mutex> lock(g_clientsMutex);
  g_clients.clear();
}

}  // namespace NRest
