// The TLS channel on OpenSSL. The SSL object talks to the socket through a
// BIO of our own whose reads and writes are the socket's raw partial I/O, so
// that every wait keeps the socket's time-out and failures keep its result
// words. One SSL_CTX serves the process.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <map>
#include <mutex>

#include "crypto/openssl_handles.h"
#include "net/socketbase.h"
#include "net/tlschannel.h"
#include "net/tlsclientcert.h"

namespace NNetDialogue {

struct CTLSChannel::SState {
  SSL* pSsl = nullptr;
  std::uint32_t dwLastIo = kIoSuccess;  // word of the socket's last raw I/O
  bool bPeerEof = false;                // the socket read returned 0
  X509* pRefused = nullptr;             // the certificate the first check failed on
  ~SState() {
    SSL_free(pSsl);
    X509_free(pRefused);
  }
};

namespace {

constexpr std::size_t kReadAheadBytes = 128 * 1024;
constexpr const char* kTls13Suites =
    "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";

struct SShared {
  SSL_CTX* pCtx = nullptr;
  BIO_METHOD* pBioMethod = nullptr;
  int nChannelIndex = -1;
  std::string sError;
};

int ClientCertCallback(SSL* pSsl, X509** ppCert, EVP_PKEY** ppKey);
int VerifyCallback(int nOk, X509_STORE_CTX* pCtx);

int BioWrite(BIO* pBio, const char* pData, size_t nLength, size_t* pnDone) {
  auto* pChannel = static_cast<CTLSChannel*>(BIO_get_data(pBio));
  return pChannel->nBioWrite(pData, nLength, pnDone);
}

int BioRead(BIO* pBio, char* pData, size_t nLength, size_t* pnDone) {
  auto* pChannel = static_cast<CTLSChannel*>(BIO_get_data(pBio));
  return pChannel->nBioRead(pData, nLength, pnDone);
}

long BioCtrl(BIO*, int nCmd, long, void*) { return nCmd == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* pBio) {
  BIO_set_init(pBio, 1);
  return 1;
}

void BuildShared(SShared& s) {
  s.pCtx = SSL_CTX_new(TLS_client_method());
  s.pBioMethod = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "webservice socket");
  s.nChannelIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  if (!s.pCtx || !s.pBioMethod || s.nChannelIndex < 0) {
    s.sError = "contexte TLS indisponible: " + NCrypto::sDrainOpenSslErrors();
    return;
  }
  BIO_meth_set_write_ex(s.pBioMethod, BioWrite);
  BIO_meth_set_read_ex(s.pBioMethod, BioRead);
  BIO_meth_set_ctrl(s.pBioMethod, BioCtrl);
  BIO_meth_set_create(s.pBioMethod, BioCreate);
  X509_STORE* pStore = NCrypto::NewTrustStore(s.sError);
  if (!pStore) {
    SSL_CTX_free(s.pCtx);
    s.pCtx = nullptr;
    return;
  }
  SSL_CTX_set_cert_store(s.pCtx, pStore);
  SSL_CTX_set_verify(s.pCtx, SSL_VERIFY_PEER, VerifyCallback);
  SSL_CTX_set_min_proto_version(s.pCtx, TLS1_2_VERSION);
  // TLS 1.3 suites in the order browsers offer them: AES-128-GCM first
  // encrypts and decrypts about an eighth faster than AES-256-GCM.
  SSL_CTX_set_ciphersuites(s.pCtx, kTls13Suites);
  SSL_CTX_set_purpose(s.pCtx, X509_PURPOSE_SSL_SERVER);
  // Reading ahead into a large buffer takes many records per system call.
  SSL_CTX_set_read_ahead(s.pCtx, 1);
  SSL_CTX_set_default_read_buffer_len(s.pCtx, kReadAheadBytes);
  SSL_CTX_set_client_cert_cb(s.pCtx, ClientCertCallback);
}

// Built once; the trust roots (system bundle and extra CA file) are read then.
const SShared& Shared() {
  static SShared s;
  static std::once_flag once;
  std::call_once(once, [] { BuildShared(s); });
  return s;
}

// One trust store per extra CA file, loaded at its first use and kept for
// the process (sessions on other threads may hold it).
X509_STORE* pTrustStoreFor(const std::string& sCaFile, std::string& sError) {
  static std::mutex mutex;
  static auto& stores = *new std::map<std::string, X509_STORE*>;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = stores.find(sCaFile);
  if (it != stores.end()) return it->second;
  X509_STORE* pStore = X509_STORE_new();
  if (!pStore || !X509_STORE_set_default_paths(pStore) || !X509_STORE_load_file(pStore, sCaFile.c_str())) {
    sError = "fichier d'autorités " + sCaFile + " illisible: " + NCrypto::sDrainOpenSslErrors();
    X509_STORE_free(pStore);
    return nullptr;
  }
  stores[sCaFile] = pStore;
  return pStore;
}

std::string sTimeText(const ASN1_TIME* pTime) {
  std::tm tm{};
  if (!pTime || ASN1_TIME_to_tm(pTime, &tm) != 1) return "?";
  char sz[32];
  std::strftime(sz, sizeof sz, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return sz;
}

// Why the server's certificate was refused, in words a user can act on,
// followed by the library's own reason.
std::string sVerifyFailureText(long nVerify, const X509* pPeer, const std::string& sHost) {
  std::string s;
  switch (nVerify) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
      s = "certificat du serveur expiré";
      if (pPeer) s += " depuis le " + sTimeText(X509_get0_notAfter(pPeer));
      break;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      s = "certificat du serveur pas encore valable";
      if (pPeer) s += " (à partir du " + sTimeText(X509_get0_notBefore(pPeer)) + ")";
      break;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      s = "le certificat du serveur ne couvre pas le nom " + sHost;
      if (pPeer) s += " (sujet " + NCrypto::sX509NameText(X509_get_subject_name(pPeer)) + ")";
      break;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      s = "émetteur du certificat du serveur non reconnu";
      if (pPeer) s += " (" + NCrypto::sX509NameText(X509_get_issuer_name(pPeer)) + ")";
      break;
    case X509_V_ERR_INVALID_PURPOSE:
      s = "certificat du serveur non prévu pour l'authentification d'un serveur";
      break;
    case X509_V_ERR_CERT_REVOKED:
      s = "certificat du serveur révoqué";
      break;
    default:
      s = "certificat du serveur refusé";
      break;
  }
  return s + ": " + X509_verify_cert_error_string(nVerify);
}

// Keeps the certificate the first failed check was about, so that the
// refusal can name it; the library's verdict stands.
int VerifyCallback(int nOk, X509_STORE_CTX* pCtx) {
  if (nOk) return nOk;
  auto* pSsl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(pCtx, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* pChannel = pSsl ? static_cast<CTLSChannel*>(SSL_get_ex_data(pSsl, Shared().nChannelIndex)) : nullptr;
  if (pChannel) pChannel->NoteRefusedCertificate(X509_STORE_CTX_get_current_cert(pCtx));
  return nOk;
}

// The certificate, its key and the CAs of aPool between it and its root.
// The chain goes with the certificate's own slot (one per key type), so it
// is set after the certificate.
bool bUseCertificate(SSL* pSsl, NCrypto::CCertificate& cert,
                     const std::vector<NCrypto::CCertificate>& aPool) {
  auto pKey = cert.pPrivateKey();
  const auto& pCert = cert.pCertHandle();
  if (!pKey || !pCert || SSL_use_certificate(pSsl, pCert->pCert) != 1 ||
      SSL_use_PrivateKey(pSsl, pKey->pKey) != 1)
    return false;
  std::vector<NCrypto::CCertificate> aPath = aPathToRoot(cert, aPool);
  if (aPath.empty()) return true;
  STACK_OF(X509)* pStack = sk_X509_new_null();
  for (const NCrypto::CCertificate& c : aPath)
    if (pStack) sk_X509_push(pStack, c.pCertHandle()->pCert);
  bool bOk = pStack && SSL_set1_chain(pSsl, pStack) == 1;  // takes references of its own
  sk_X509_free(pStack);
  return bOk;
}

int ClientCertCallback(SSL* pSsl, X509** ppCert, EVP_PKEY** ppKey) {
  auto* pChannel = static_cast<CTLSChannel*>(SSL_get_ex_data(pSsl, Shared().nChannelIndex));
  std::vector<std::string> aIssuers;
  if (const STACK_OF(X509_NAME)* pList = SSL_get_client_CA_list(pSsl)) {
    for (int i = 0; i < sk_X509_NAME_num(pList); ++i)
      aIssuers.push_back(NCrypto::sX509NameText(sk_X509_NAME_value(pList, i)));
  }
  NCrypto::CCertificate cert;
  if (!pChannel || pChannel->nSelectClientCert(cert, aIssuers, true) != kSecOk) return 0;
  auto pKey = cert.pPrivateKey();
  const auto& pCert = cert.pCertHandle();
  if (!pKey || !pCert || !bUseCertificate(pSsl, cert, pChannel->aClientChain())) return 0;
  X509_up_ref(pCert->pCert);
  EVP_PKEY_up_ref(pKey->pKey);
  *ppCert = pCert->pCert;
  *ppKey = pKey->pKey;
  return 1;
}

int ProtocolVersion(ETlsProtocol e) {
  switch (e) {
    case ETlsProtocol::kTls10:
      return TLS1_VERSION;
    case ETlsProtocol::kTls11:
      return TLS1_1_VERSION;
    case ETlsProtocol::kTls12:
      return TLS1_2_VERSION;
    case ETlsProtocol::kTls13:
      return TLS1_3_VERSION;
  }
  return TLS1_2_VERSION;
}

// Server name indication for names, the certificate match for names
// (wildcards in the left-most label only) or IP literals.
bool bSetPeerName(SSL* pSsl, std::string sHost) {
  if (sHost.size() > 2 && sHost.front() == '[' && sHost.back() == ']')
    sHost = sHost.substr(1, sHost.size() - 2);
  X509_VERIFY_PARAM* pParam = SSL_get0_param(pSsl);
  ASN1_OCTET_STRING* pIp = a2i_IPADDRESS(sHost.c_str());
  if (pIp) {
    ASN1_OCTET_STRING_free(pIp);
    return X509_VERIFY_PARAM_set1_ip_asc(pParam, sHost.c_str()) == 1;
  }
  X509_VERIFY_PARAM_set_hostflags(pParam, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  return SSL_set_tlsext_host_name(pSsl, sHost.c_str()) == 1 &&
         X509_VERIFY_PARAM_set1_host(pParam, sHost.c_str(), 0) == 1;
}

}  // namespace

CTLSChannel::CTLSChannel(CSocketBase& socket) : m_socket(socket), m_pState(std::make_unique<SState>()) {}

CTLSChannel::~CTLSChannel() = default;

void CTLSChannel::NoteRefusedCertificate(void* pCert) {
  if (m_pState->pRefused || !pCert) return;
  X509_up_ref(static_cast<X509*>(pCert));
  m_pState->pRefused = static_cast<X509*>(pCert);
}

int CTLSChannel::nBioWrite(const char* pData, std::size_t nLength, std::size_t* pnDone) {
  std::size_t nOffset = 0;
  while (nOffset < nLength) {
    std::size_t nSent = 0;
    m_pState->dwLastIo = m_socket._dwSendPartial(pData + nOffset, nLength - nOffset, nSent);
    if (!bIoOk(m_pState->dwLastIo)) return 0;
    nOffset += nSent;
  }
  *pnDone = nLength;
  return 1;
}

int CTLSChannel::nBioRead(char* pData, std::size_t nLength, std::size_t* pnDone) {
  std::size_t nGot = 0;
  m_pState->dwLastIo = m_socket._dwRecvPartial(pData, nLength, nGot);
  if (!bIoOk(m_pState->dwLastIo)) return 0;
  m_pState->bPeerEof = nGot == 0;
  *pnDone = nGot;
  return nGot > 0 ? 1 : 0;
}

std::int32_t CTLSChannel::nSelectClientCert(NCrypto::CCertificate& cert,
                                            const std::vector<std::string>& aIssuers, bool bRequired) {
  return m_fnClientCert ? m_fnClientCert(cert, aIssuers, bRequired) : kSecNoClientCert;
}

std::string CTLSChannel::sProtocol() const { return m_pState->pSsl ? SSL_get_version(m_pState->pSsl) : ""; }

std::string CTLSChannel::sCipherSuite() const {
  const char* psz = m_pState->pSsl ? SSL_get_cipher_name(m_pState->pSsl) : nullptr;
  return psz && std::string_view(psz) != "(NONE)" ? psz : "";
}

std::int32_t CTLSChannel::_nNewSession(const std::string& sHost) {
  const SShared& shared = Shared();
  if (!shared.pCtx) {
    m_sLastError = shared.sError;
    return kSecFail;
  }
  SSL_free(m_pState->pSsl);
  X509_free(m_pState->pRefused);
  m_pState->pRefused = nullptr;
  m_pState->pSsl = SSL_new(shared.pCtx);
  BIO* pBio = m_pState->pSsl ? BIO_new(shared.pBioMethod) : nullptr;
  if (!pBio) {
    m_sLastError = NCrypto::sDrainOpenSslErrors();
    return kSecFail;
  }
  BIO_set_data(pBio, this);
  SSL_set_bio(m_pState->pSsl, pBio, pBio);
  SSL_set_ex_data(m_pState->pSsl, shared.nChannelIndex, this);
  int nMin = ProtocolVersion(m_eMinProtocol);
  // Versions below TLS 1.2 also need OpenSSL's lowest security level.
  if (nMin < TLS1_2_VERSION) SSL_set_security_level(m_pState->pSsl, 0);
  SSL_set_min_proto_version(m_pState->pSsl, nMin);
  m_sHost = sHost;
  if (!m_bVerifyPeer) {
    SSL_set_verify(m_pState->pSsl, SSL_VERIFY_NONE, nullptr);
  } else if (!m_sTrustFile.empty()) {
    X509_STORE* pStore = pTrustStoreFor(m_sTrustFile, m_sLastError);
    if (!pStore || SSL_set1_verify_cert_store(m_pState->pSsl, pStore) != 1) return kSecFail;
  }
  if (!bSetPeerName(m_pState->pSsl, sHost)) {
    m_sLastError = "nom de serveur inutilisable: " + sHost;
    return kSecFail;
  }
  return kSecOk;
}

std::int32_t CTLSChannel::nHandshake(const std::string& sHost) {
  m_sLastError.clear();
  ERR_clear_error();
  std::int32_t nStatus = _nNewSession(sHost);
  if (nStatus != kSecOk) return nStatus;
  // A certificate chosen before the server asks goes with the first flight.
  NCrypto::CCertificate cert;
  if (m_fnClientCert && m_fnClientCert(cert, {}, false) == kSecOk && cert.bIsLoaded()) {
    bUseCertificate(m_pState->pSsl, cert, m_aClientChain);
  }
  return _nRunHandshake();
}

std::int32_t CTLSChannel::_nRunHandshake() {
  m_pState->dwLastIo = kIoSuccess;
  if (SSL_connect(m_pState->pSsl) == 1) return _nCheckServer();
  long nVerify = SSL_get_verify_result(m_pState->pSsl);
  if (nVerify != X509_V_OK && m_bVerifyPeer) {
    m_sLastError = sVerifyFailureText(nVerify, m_pState->pRefused, m_sHost);
    ERR_clear_error();
    return kSecCertRejected;
  }
  m_sLastError = NCrypto::sDrainOpenSslErrors();
  if (!bIoOk(m_pState->dwLastIo) || m_pState->bPeerEof) {
    if (m_sLastError.empty()) m_sLastError = m_socket.stGetError().sSystemText;
    return kSecInternal;
  }
  return kSecFail;
}

// The library has checked name and chain during the handshake; the caller's
// check has the last word.
std::int32_t CTLSChannel::_nCheckServer() {
  if (!m_fnServerCheck) return kSecOk;
  X509* pPeer = SSL_get1_peer_certificate(m_pState->pSsl);
  NCrypto::CCertificate cert;
  cert.SetHandles(NCrypto::WrapCert(pPeer), nullptr);
  if (pPeer && m_fnServerCheck(cert, 0)) return kSecOk;
  m_sLastError = "certificat du serveur refusé";
  return kSecCertRejected;
}

std::uint32_t CTLSChannel::dwEncryptSend(const char* pData, std::size_t nLength, std::size_t& nSent) {
  nSent = 0;
  if (!m_pState->pSsl) return kIoFailure;
  m_pState->dwLastIo = kIoSuccess;
  ERR_clear_error();
  int n = SSL_write(m_pState->pSsl, pData, static_cast<int>(nLength));
  if (n > 0) {
    nSent = static_cast<std::size_t>(n);
    return kIoSuccess;
  }
  m_sLastError = NCrypto::sDrainOpenSslErrors();
  if (!bIoOk(m_pState->dwLastIo)) return m_pState->dwLastIo;
  m_socket.SetError(kErrSendRecv, 0, __FILE__, __LINE__, __func__, m_sLastError);
  m_socket.m_stError.sSystemText = m_sLastError;
  return kIoFailure;
}

std::uint32_t CTLSChannel::dwReceiveDecrypt(char* pData, std::size_t nLength, std::size_t& nReceived) {
  nReceived = 0;
  if (!m_pState->pSsl) return kIoFailure;
  m_pState->dwLastIo = kIoSuccess;
  m_pState->bPeerEof = false;
  ERR_clear_error();
  int n = SSL_read(m_pState->pSsl, pData, static_cast<int>(std::min<std::size_t>(nLength, 0x40000000)));
  if (n > 0) {
    nReceived = static_cast<std::size_t>(n);
    // Records already read ahead are handed out without another wait.
    while (nReceived < nLength && SSL_has_pending(m_pState->pSsl)) {
      std::size_t nMore = 0;
      if (SSL_read_ex(m_pState->pSsl, pData + nReceived, nLength - nReceived, &nMore) != 1) {
        ERR_clear_error();
        break;
      }
      nReceived += nMore;
    }
    return kIoSuccess;
  }
  int nError = SSL_get_error(m_pState->pSsl, n);
  // The close notification ends the data like a closed connection.
  if (nError == SSL_ERROR_ZERO_RETURN) return kIoSuccess;
  m_sLastError = NCrypto::sDrainOpenSslErrors();
  if (!bIoOk(m_pState->dwLastIo)) return m_pState->dwLastIo;
  // A connection closed without the close notification may have been cut.
  if (m_pState->bPeerEof) m_sLastError = "connexion fermée sans notification TLS";
  m_socket.SetError(kErrSendRecv, 0, __FILE__, __LINE__, __func__, m_sLastError);
  m_socket.m_stError.sSystemText = m_sLastError;
  return m_pState->bPeerEof ? kIoLost : kIoFailure;
}

// A peer that has already gone leaves nothing to notify: that counts as done.
bool CTLSChannel::bCloseNotify() {
  bool bOk = true;
  if (m_pState->pSsl && SSL_is_init_finished(m_pState->pSsl)) {
    ERR_clear_error();
    m_pState->dwLastIo = kIoSuccess;
    bOk = SSL_shutdown(m_pState->pSsl) >= 0 || (m_pState->dwLastIo & kIoFlagLost) != 0;
    ERR_clear_error();
  }
  return m_socket._bShutDown(true) && bOk;
}

}  // namespace NNetDialogue
