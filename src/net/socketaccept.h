// One connection accepted on a listening socket.
#pragma once
#include <sys/socket.h>

#include <string>

#include "net/socketbase.h"

namespace NNetDialogue {

class CSocketListening;

class CSocketAccept : public CSocketBase {
 public:
  CSocketAccept() = default;

  void GetAddressText(std::string& sOut) const override;
  bool bGracefullShutdown() override;  // shuts sending down, then closes

  // Accepts one pending connection, waiting for it at most the I/O time-out;
  // kErrAccept on failure.
  bool bAccept(CSocketListening& listening);

 private:
  sockaddr_storage m_peer{};
};

}  // namespace NNetDialogue
