// Common base of the toolkit objects: each one keeps the text of its last
// failure. A call that succeeds leaves the text empty; a call that fails
// returns false (or an empty result) and describes the cause in sLastError().
// Error texts never contain key material, passwords or PINs.
//
// Threads: one object serves one thread at a time (nothing is locked
// inside); copies of a certificate or key may be used on different threads
// once the private key is unlocked (copies share the key and its PIN
// state). The free functions (digests, codings, random bytes, key creation)
// may be called from any thread.
#pragma once
#include <string>

namespace NCrypto {

class CCryptoObject {
 public:
  const std::string& sLastError() const { return m_sLastError; }

 protected:
  // Empties the last error and the library's pending error queue; called at
  // the start of every public operation.
  void BeginCall();
  // Sets the last error to sWhat followed by whatever the library queued,
  // empties that queue and returns false.
  bool Fail(const std::string& sWhat);

  std::string m_sLastError;
};

}  // namespace NCrypto
