// The HTTP options every shop connector's exchange starts from.
#include <fstream>

#include "ecommerce/ecommerceclient.h"
#include "ecommerce/ecommerceerrors.h"
#include "hostbridge/hostbridge.h"
#include "rest/restclient.h"

namespace NECommerce {

// Starts from bInitHttpConfig so that empty settings fail the same way here. The CA file is probed
// by opening it, so an unreadable file fails with kErrException before any request is sent. The
// config is then copied and the answer size limit is added.
bool CClientECommerce::bRestOptions(std::size_t nMaxBodyBytes, NRest::SRestOptions& options) {
  SECommerceHttpConfig config;
  if (!bInitHttpConfig(&config)) return false;
  if (!config.sCaFile.empty() && !std::ifstream(config.sCaFile)) {
    SetError(kErrException, NHostBridge::sMessageText(kMsgCaFileUnreadable, config.sCaFile.c_str()));
    return false;
  }
  options.timeout = config.timeout;
  options.bValidateCertificates = config.bValidateCertificates;
  options.sExtraCaFile = config.sCaFile;
  options.nMaxBodyBytes = nMaxBodyBytes;
  return true;
}

}  // namespace NECommerce
