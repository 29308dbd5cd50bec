// The state of one send, shared by the transport's files.
#pragma once
#include <memory>
#include <string>

#include "auth/authentification.h"
#include "transport/httptransport.h"

namespace NHTTP {

struct CHTTPTransport::SSendState {
  std::unique_ptr<NWWW::CAuthentification> pAuth;
  // The request carries the caller's own Authorization header (cleared when
  // a 401 hands over to the module's credentials).
  bool bCallerAuthorization = false;
  // A redirect left the origin of the first request: the caller's
  // credentials stay behind, formula headers that carry credentials too.
  bool bLeftOrigin = false;
  std::string sPreviousLocation;
  int nRedirects = 0;
  int nChallenges = 0;
  bool bStaleRetried = false;
  // The caller's answer: a token step that fails leaves its answer there.
  CHTTPAnswer* pAnswer = nullptr;
};

}  // namespace NHTTP
