// An object of the module's (or of the host's) held by quirn: released, never
// deleted, when the holder goes.
#pragma once
#include <memory>

namespace NQuirn {

struct SReleaseObject {
  template <class T>
  void operator()(T* p) const {
    p->nRelease();
  }
};

template <class T>
using PReleased = std::unique_ptr<T, SReleaseObject>;

}  // namespace NQuirn
