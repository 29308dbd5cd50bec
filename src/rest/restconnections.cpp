#include "rest/restconnections.h"

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace NRest {

namespace {

constexpr std::size_t kMaxIdlePerServer = 4;

struct SIdle {
  std::mutex mutex;
  std::map<SServerKey, std::vector<std::unique_ptr<NNetDialogue::CSocketConnect>>> connections;
};

// Never destroyed: at exit the system closes the sockets, and no destructor
// can then meet a connection that another thread still uses.
SIdle& Idle() {
  static auto& idle = *new SIdle;
  return idle;
}

}  // namespace

bool SServerKey::operator<(const SServerKey& o) const {
  return std::tie(sHost, nPort, bTls, sCaFile, bValidate) <
         std::tie(o.sHost, o.nPort, o.bTls, o.sCaFile, o.bValidate);
}

std::unique_ptr<NNetDialogue::CSocketConnect> pTakeIdle(const SServerKey& key) {
  for (;;) {
    std::unique_ptr<NNetDialogue::CSocketConnect> p;
    {
      SIdle& idle = Idle();
      std::lock_guard<std::mutex> lock(idle.mutex);
      auto it = idle.connections.find(key);
      if (it == idle.connections.end() || it->second.empty()) return nullptr;
      p = std::move(it->second.back());
      it->second.pop_back();
    }
    // Readable while idle means closed by the server or sent unasked:
    // either way the connection cannot carry a request.
    if (p->bIsConnected() && p->nWaitReadable(0) == 0) return p;
  }
}

void GiveBack(const SServerKey& key, std::unique_ptr<NNetDialogue::CSocketConnect> pSocket) {
  SIdle& idle = Idle();
  std::lock_guard<std::mutex> lock(idle.mutex);
  auto& list = idle.connections[key];
  if (list.size() < kMaxIdlePerServer) list.push_back(std::move(pSocket));
}

void DropIdle() {
  std::map<SServerKey, std::vector<std::unique_ptr<NNetDialogue::CSocketConnect>>> closing;
  {
    SIdle& idle = Idle();
    std::lock_guard<std::mutex> lock(idle.mutex);
    closing.swap(idle.connections);
  }
}

}  // namespace NRest
