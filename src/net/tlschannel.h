// A TLS client channel over a CSocketConnect: handshake with server name
// indication, server certificate checks (host name, chain of trust, then the
// caller's check), a client certificate when the server asks for one, and
// encryption and decryption through the socket's raw partial I/O.
//
// Results: nHandshake gives 0 or a negative status (kSec... below); the I/O
// operations give the socket's result words (socketcodes.h). The TLS library
// stays inside tlschannel_openssl.cpp. One thread at a time, with its socket.
//
// Trust roots (the system's CA bundle plus the extra CA file of
// NCrypto::CCertStore) are read once per process, at the first handshake.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crypto/certificate.h"

namespace NNetDialogue {

class CSocketBase;

// Handshake statuses (negative as 32-bit signed numbers).
inline constexpr std::int32_t kSecOk = 0;
inline constexpr std::int32_t kSecFail = static_cast<std::int32_t>(0x80004005);          // generic failure
inline constexpr std::int32_t kSecInternal = static_cast<std::int32_t>(0x80090304);      // receive failed
inline constexpr std::int32_t kSecCertRejected = static_cast<std::int32_t>(0x8009030D);  // server refused
inline constexpr std::int32_t kSecNoClientCert = static_cast<std::int32_t>(0x80090327);  // none supplied
inline constexpr std::int32_t kSecContinue = 0x90312;
inline constexpr std::int32_t kSecIncompleteCredentials = 0x90320;
inline constexpr std::int32_t kSecContextExpired = 0x90317;

enum class ETlsProtocol { kTls10, kTls11, kTls12, kTls13 };

class CTLSChannel {
 public:
  // Returns true to accept the server certificate (the default accepts).
  using FnServerCheck = std::function<bool(const NCrypto::CCertificate& cert, std::uint32_t dwFlags)>;
  // Fills cert (with its private key) for the server's request; aIssuers are
  // the accepted issuer names (RFC 2253 text, may be empty); bRequired is
  // false on the call before the handshake. Returns kSecOk or a status.
  using FnClientCert = std::function<std::int32_t(NCrypto::CCertificate& cert,
                                                  const std::vector<std::string>& aIssuers, bool bRequired)>;

  explicit CTLSChannel(CSocketBase& socket);
  ~CTLSChannel();
  CTLSChannel(const CTLSChannel&) = delete;
  CTLSChannel& operator=(const CTLSChannel&) = delete;

  // Client handshake over the connected socket; sHost is sent as server name
  // and checked against the certificate (DNS names with a left-most wildcard,
  // IP literals against IP addresses). kSecCertRejected when the certificate
  // does not match, does not chain to a trusted root for server use, or is
  // refused by the check callback; sLastError then says why (expired, name
  // mismatch, unknown issuer...). A new handshake replaces an earlier session.
  std::int32_t nHandshake(const std::string& sHost);
  std::uint32_t dwEncryptSend(const char* pData, std::size_t nLength, std::size_t& nSent);
  // nReceived 0 with kIoSuccess: the peer closed (close notification or end
  // of the connection), the end of the data.
  std::uint32_t dwReceiveDecrypt(char* pData, std::size_t nLength, std::size_t& nReceived);
  // Sends the close notification, then shuts the socket down both ways.
  bool bCloseNotify();

  void SetServerCheck(FnServerCheck fn) { m_fnServerCheck = std::move(fn); }
  void SetClientCertSelection(FnClientCert fn) { m_fnClientCert = std::move(fn); }
  // CA certificates that go with the client certificate (the rest of a PEM
  // file or the CA certificates of a PKCS#12): those on the way from the
  // certificate sent to its root are sent after it, so that a server that
  // trusts only the root accepts a certificate issued by an intermediate.
  void SetClientChain(std::vector<NCrypto::CCertificate> aChain) { m_aClientChain = std::move(aChain); }
  const std::vector<NCrypto::CCertificate>& aClientChain() const { return m_aClientChain; }
  // Trust roots of this channel: the system bundle plus sCaFile, loaded once
  // per file name and shared (empty: the process-wide roots).
  void SetTrustFile(std::string sCaFile) { m_sTrustFile = std::move(sCaFile); }
  // Server certificate checks: on unless a caller turns them off on purpose.
  void SetVerifyPeer(bool b) { m_bVerifyPeer = b; }
  // Lowest protocol version accepted (TLS 1.2 unless a setting lowers it).
  void SetMinimumProtocol(ETlsProtocol e) { m_eMinProtocol = e; }
  // The negotiated protocol ("TLSv1.3") and suite ("TLS_AES_128_GCM_SHA256"),
  // and the last failure's detail text.
  std::string sProtocol() const;
  std::string sCipherSuite() const;
  const std::string& sLastError() const { return m_sLastError; }

  // The default client certificate selection: a certificate of the user's
  // store issued by a listed CA and usable for client authentication, else
  // any usable one, else a new self-signed one added to the store. Nothing
  // (kSecNoClientCert) when bRequired is false.
  static std::int32_t nDefaultClientCert(NCrypto::CCertificate& cert,
                                         const std::vector<std::string>& aIssuers, bool bRequired);

  // For the back-end: the socket side of the TLS library and its
  // client certificate request.
  int nBioWrite(const char* pData, std::size_t nLength, std::size_t* pnDone);
  int nBioRead(char* pData, std::size_t nLength, std::size_t* pnDone);
  std::int32_t nSelectClientCert(NCrypto::CCertificate& cert, const std::vector<std::string>& aIssuers,
                                 bool bRequired);
  // The certificate (the library's own handle) a failed check was about.
  void NoteRefusedCertificate(void* pCert);

 private:
  struct SState;
  std::int32_t _nNewSession(const std::string& sHost);
  std::int32_t _nRunHandshake();
  std::int32_t _nCheckServer();

  CSocketBase& m_socket;
  std::unique_ptr<SState> m_pState;
  FnServerCheck m_fnServerCheck;
  FnClientCert m_fnClientCert = &CTLSChannel::nDefaultClientCert;
  ETlsProtocol m_eMinProtocol = ETlsProtocol::kTls12;
  std::string m_sTrustFile;
  bool m_bVerifyPeer = true;
  std::vector<NCrypto::CCertificate> m_aClientChain;
  std::string m_sHost;
  std::string m_sLastError;
};

}  // namespace NNetDialogue
