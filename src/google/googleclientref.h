// The reference count of a Google client. While the host holds any reference
// on a client, the client holds exactly one on its parent CGoogleApi: taken
// when the count leaves 0, dropped when it returns to 0. The parent destroys
// its clients only at its own last release, so a release on one thread never
// races a destruction on another.
#pragma once
#include <atomic>
#include <cstdint>

#include "webservice/google.h"

namespace NGoogleApi {

class CGoogleClientRef {
 public:
  explicit CGoogleClientRef(IGoogleApi* pParent) : m_pParent(pParent) {}

  std::uint32_t nAddRef() {
    std::uint32_t n = m_nCount.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (n == 1) m_pParent->nAddRef();
    return n;
  }
  // May destroy the parent, and with it the client that owns this count:
  // nothing of the client is touched after the parent's release.
  std::uint32_t nRelease() {
    std::uint32_t n = m_nCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (n == 0) m_pParent->nRelease();
    return n;
  }
  IGoogleApi* pParent() const { return m_pParent; }
  std::uint32_t nCount() const { return m_nCount.load(); }

 private:
  std::atomic<std::uint32_t> m_nCount{0};
  IGoogleApi* m_pParent;
};

}  // namespace NGoogleApi
