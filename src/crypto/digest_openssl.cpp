/*
 * SHA-256 and SHA-1 over OpenSSL, as one-shot functions, as CSha256 fed in pieces through an EVP
 * context, and as CDigest, which picks hex or base64 for its output. CSha256's state records
 * failure in bOk: a failed setup or update sticks until sFinal, which then returns an empty string
 * and restarts the context.
 */
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "crypto/base64.h"
#include "crypto/digest.h"

namespace NCrypto {

std::string sSha256(std::string_view s) {
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  SHA256(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
         reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string sSha256Hex(std::string_view s) { return sHexEncode(sSha256(s)); }
std::string sSha256Base64(std::string_view s) { return sBase64Encode(sSha256(s)); }

std::string sSha1(std::string_view s) {
  std::string out(SHA_DIGEST_LENGTH, '\0');
  SHA1(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
       reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

struct CSha256::SState {
  EVP_MD_CTX* pCtx = nullptr;
  bool bOk = false;
  // bOk is false when the context could not be allocated or initialised, so every later call does
  // nothing.
  void Start() { bOk = pCtx && EVP_DigestInit_ex(pCtx, EVP_sha256(), nullptr) == 1; }
};

CSha256::CSha256() : m_pState(std::make_unique<SState>()) {
  m_pState->pCtx = EVP_MD_CTX_new();
  m_pState->Start();
}

CSha256::~CSha256() { EVP_MD_CTX_free(m_pState->pCtx); }

void CSha256::Update(std::string_view s) {
  // After a failure, later pieces are skipped; empty pieces are skipped as well.
  if (m_pState->bOk && !s.empty()) m_pState->bOk = EVP_DigestUpdate(m_pState->pCtx, s.data(), s.size()) == 1;
}

std::string CSha256::sFinal() {
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  unsigned int n = 0;
  bool bOk = m_pState->bOk &&
             EVP_DigestFinal_ex(m_pState->pCtx, reinterpret_cast<unsigned char*>(out.data()), &n) == 1 &&
             n == out.size();
  // The context restarts whether or not the digest succeeded, so the object can be reused at once.
  m_pState->Start();
  return bOk ? out : std::string();
}

bool CDigest::bSetAlgorithm(std::string_view sName) {
  // Four spellings are accepted and nothing is stored, since sHash always uses SHA-256.
  return sName == "sha256" || sName == "SHA256" || sName == "sha-256" || sName == "SHA-256";
}

bool CDigest::bSetEncoding(std::string_view sName) {
  if (sName == "hex" || sName == "HEX") {
    m_bHex = true;
    return true;
  }
  if (sName == "base64" || sName == "BASE64") {
    m_bHex = false;
    return true;
  }
  // An unknown name leaves the previous encoding in place.
  return false;
}

std::string CDigest::sHash(std::string_view sBytes) const { return sEncode(sSha256(sBytes)); }

std::string CDigest::sEncode(std::string_view sBytes) const {
  return m_bHex ? sHexEncode(sBytes) : sBase64Encode(sBytes);
}

bool CDigest::bDecode(std::string_view sText, std::string& sBytes) const {
  return m_bHex ? bHexDecode(sText, sBytes) : bBase64Decode(sText, sBytes);
}

}  // namespace NCrypto
