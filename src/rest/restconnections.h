// The kept connections of the REST client: idle connections per server and
// trust settings, taken by one request at a time and given back after a
// whole answer that leaves the connection open.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "net/socketconnect.h"

namespace NRest {

struct SServerKey {
  std::string sHost;  // without brackets for IPv6 literals
  std::uint32_t nPort = 0;
  bool bTls = false;
  std::string sCaFile;
  bool bValidate = true;
  bool operator<(const SServerKey& o) const;
};

// An idle connection to that server that is still usable (the server has
// neither closed it nor sent anything since), or null.
std::unique_ptr<NNetDialogue::CSocketConnect> pTakeIdle(const SServerKey& key);
// Keeps the connection for the next request to the server (a few per server).
void GiveBack(const SServerKey& key, std::unique_ptr<NNetDialogue::CSocketConnect> pSocket);
void DropIdle();

}  // namespace NRest
