/*
 * Loads and writes CPublicKey through OpenSSL. Text input is told apart by its first characters
 * and passed on to PEM decoding, the XML reader or base64 decoding followed by DER parsing. Each
 * path ends in one EVP_PKEY wrapped in a shared handle, and that handle replaces m_pKey. The
 * writers and accessors read the key back from that one handle: as PEM, DER, base64, the XML form
 * or raw modulus and exponent bytes. Each load method calls BeginCall itself, so a delegating
 * caller calls it only on the path it handles.
 */
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/encoder.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "crypto/base64.h"
#include "crypto/openssl_handles.h"
#include "crypto/publickey.h"
#include "crypto/xmlscan.h"

namespace NCrypto {
namespace {

// DER as SubjectPublicKeyInfo first, then as a PKCS#1 RSAPublicKey.
EVP_PKEY* KeyFromDer(std::string_view sDer) {
  const auto* p = reinterpret_cast<const unsigned char*>(sDer.data());
  EVP_PKEY* pKey = d2i_PUBKEY(nullptr, &p, static_cast<long>(sDer.size()));
  // The whole input has to be consumed; a valid key followed by stray bytes is tried as PKCS#1
  // next, and refused if it fails there too.
  if (pKey && p == reinterpret_cast<const unsigned char*>(sDer.data() + sDer.size())) return pKey;
  EVP_PKEY_free(pKey);
  p = reinterpret_cast<const unsigned char*>(sDer.data());
  pKey = d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(sDer.size()));
  if (pKey && p == reinterpret_cast<const unsigned char*>(sDer.data() + sDer.size())) return pKey;
  EVP_PKEY_free(pKey);
  return nullptr;
}

// "PUBLIC KEY" (SubjectPublicKeyInfo) and "RSA PUBLIC KEY" (PKCS#1) alike.
EVP_PKEY* KeyFromPem(std::string_view sPem) {
  EVP_PKEY* pKey = nullptr;
  OSSL_DECODER_CTX* pCtx =
      OSSL_DECODER_CTX_new_for_pkey(&pKey, "PEM", nullptr, "RSA", EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
  const auto* p = reinterpret_cast<const unsigned char*>(sPem.data());
  std::size_t n = sPem.size();
  if (!pCtx || !OSSL_DECODER_from_data(pCtx, &p, &n)) {
    EVP_PKEY_free(pKey);
    pKey = nullptr;
  }
  OSSL_DECODER_CTX_free(pCtx);
  return pKey;
}

std::string BigNumBytes(const EVP_PKEY* pKey, const char* pszName) {
  BIGNUM* pBn = nullptr;
  if (!pKey || !EVP_PKEY_get_bn_param(pKey, pszName, &pBn)) return {};
  // BN_num_bytes gives the minimal length, so exponent 65537 comes out as the three bytes 01 00 01
  // and a value of zero as an empty string.
  std::string s(static_cast<std::size_t>(BN_num_bytes(pBn)), '\0');
  BN_bn2bin(pBn, reinterpret_cast<unsigned char*>(s.data()));
  BN_free(pBn);
  return s;
}

std::string Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r\n");
  // Example: "\r\n  abc \n" gives "abc"; input made only of blanks gives "".
  return std::string(s.substr(b, e - b + 1));
}
}  // namespace

bool CPublicKey::bLoadFromText(std::string_view sText) {
  std::string s = Trim(sText);
  // rfind from position 0 tests for the prefix only; it is not a search through the text.
  if (s.rfind("-----BEGIN", 0) == 0) {
    BeginCall();
    m_pKey = WrapKey(KeyFromPem(s));
    return m_pKey ? true : Fail("clé publique PEM illisible");
  }
  if (!s.empty() && s[0] == '<') return bLoadXml(s);
  std::string sDer;
  // An empty decoding counts as failure, so blank input ends here rather than in DER parsing.
  if (!bBase64Decode(s, sDer) || sDer.empty()) {
    BeginCall();
    m_pKey.reset();
    return Fail("clé publique: ni PEM, ni XML, ni base64 valide");
  }
  return bLoadDer(sDer);
}

bool CPublicKey::bLoadDer(std::string_view sDer) {
  BeginCall();
  m_pKey = WrapKey(KeyFromDer(sDer));
  if (!m_pKey) return Fail("clé publique DER illisible");
  // A well-formed SubjectPublicKeyInfo of another algorithm parses, but it is dropped here.
  if (EVP_PKEY_get_base_id(m_pKey->pKey) != EVP_PKEY_RSA) {
    m_pKey.reset();
    return Fail("la clé publique n'est pas une clé RSA");
  }
  return true;
}

bool CPublicKey::bLoadXml(std::string_view sXml) {
  BeginCall();
  m_pKey.reset();
  std::string sMod, sExp;
  if (!bBase64Decode(sXmlElementText(sXml, "Modulus"), sMod) || sMod.empty() ||
      !bBase64Decode(sXmlElementText(sXml, "Exponent"), sExp) || sExp.empty())
    return Fail("clé publique XML: Modulus ou Exponent absent ou invalide");
  return bLoadModulusExponent(sMod, sExp);
}

bool CPublicKey::bLoadModulusExponent(std::string_view sModulus, std::string_view sExponent) {
  BeginCall();
  m_pKey.reset();
  // BN_bin2bn ignores leading zero bytes, so a modulus with a 00 sign byte in front loads the same
  // as one without.
  BIGNUM* n = BN_bin2bn(reinterpret_cast<const unsigned char*>(sModulus.data()),
                        static_cast<int>(sModulus.size()), nullptr);
  BIGNUM* e = BN_bin2bn(reinterpret_cast<const unsigned char*>(sExponent.data()),
                        static_cast<int>(sExponent.size()), nullptr);
  OSSL_PARAM_BLD* pBld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* pParams = nullptr;
  EVP_PKEY* pKey = nullptr;
  EVP_PKEY_CTX* pCtx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
  // A zero modulus or an even exponent is refused; this also covers exponent zero. The buffers are
  // freed below whether or not the build succeeded.
  bool bOk = n && e && pBld && pCtx && !BN_is_zero(n) && BN_is_odd(e) &&
             OSSL_PARAM_BLD_push_BN(pBld, OSSL_PKEY_PARAM_RSA_N, n) &&
             OSSL_PARAM_BLD_push_BN(pBld, OSSL_PKEY_PARAM_RSA_E, e) &&
             (pParams = OSSL_PARAM_BLD_to_param(pBld)) != nullptr && EVP_PKEY_fromdata_init(pCtx) > 0 &&
             EVP_PKEY_fromdata(pCtx, &pKey, EVP_PKEY_PUBLIC_KEY, pParams) > 0;
  OSSL_PARAM_free(pParams);
  OSSL_PARAM_BLD_free(pBld);
  EVP_PKEY_CTX_free(pCtx);
  BN_free(n);
  BN_free(e);
  if (!bOk) {
    EVP_PKEY_free(pKey);
    return Fail("module ou exposant RSA invalide");
  }
  m_pKey = WrapKey(pKey);
  return true;
}

std::string CPublicKey::sXml() const {
  if (!m_pKey) return {};
  return "<RSAPublicKey><Modulus>" + sBase64Encode(sModulus()) + "</Modulus><Exponent>" +
         sBase64Encode(sExponent()) + "</Exponent></RSAPublicKey>";
}

std::string CPublicKey::sPem() const {
  if (!m_pKey) return {};
  BIO* pBio = BIO_new(BIO_s_mem());
  std::string s;
  OSSL_ENCODER_CTX* pCtx =
      OSSL_ENCODER_CTX_new_for_pkey(m_pKey->pKey, EVP_PKEY_PUBLIC_KEY, "PEM", "type-specific", nullptr);
  if (pBio && pCtx && OSSL_ENCODER_to_bio(pCtx, pBio)) s = sBioContents(pBio);
  OSSL_ENCODER_CTX_free(pCtx);
  BIO_free(pBio);
  return s;
}

std::string CPublicKey::sDer() const {
  if (!m_pKey) return {};
  unsigned char* p = nullptr;
  // i2d_PUBKEY allocates the buffer itself when p is null, and that buffer is freed below.
  int n = i2d_PUBKEY(m_pKey->pKey, &p);
  std::string s =
      n > 0 ? std::string(reinterpret_cast<char*>(p), static_cast<std::size_t>(n)) : std::string();
  OPENSSL_free(p);
  return s;
}

std::string CPublicKey::sDerBase64() const {
  std::string s = sDer();
  return s.empty() ? s : sBase64Encode(s);
}

std::string CPublicKey::sModulus() const {
  return m_pKey ? BigNumBytes(m_pKey->pKey, OSSL_PKEY_PARAM_RSA_N) : "";
}
std::string CPublicKey::sExponent() const {
  return m_pKey ? BigNumBytes(m_pKey->pKey, OSSL_PKEY_PARAM_RSA_E) : "";
}
// The size in bits of the modulus, for example 2048, or 0 with no key.
int CPublicKey::nBits() const { return m_pKey ? EVP_PKEY_get_bits(m_pKey->pKey) : 0; }

}  // namespace NCrypto
