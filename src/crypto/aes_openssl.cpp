/*
 * Encrypts and decrypts with AES-CBC under a zero IV through OpenSSL's EVP interface, keeping the
 * key in the object and wiping it with OPENSSL_cleanse when it is replaced or destroyed. The
 * public methods do the padding themselves: bEncrypt appends PKCS#7 bytes and bDecrypt strips
 * bytes according to the last byte, while the helper Run makes one unpadded cipher pass. bSetKey
 * must succeed before any encryption or decryption, because an empty key makes them fail. The
 * base64 variants wrap the byte methods with the toolkit's codec.
 */
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "crypto/aes.h"
#include "crypto/base64.h"

namespace NCrypto {
namespace {
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Maps the key length in bytes to the CBC cipher of that size. Any other length gives null, which
// bSetKey uses as its size check.
const EVP_CIPHER* CipherFor(std::size_t nKeyBytes) {
  switch (nKeyBytes) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      return nullptr;
  }
}

// One CBC pass with OpenSSL's padding switched off over sIn followed by
// sTail (the caller pads and strips); avoids copying large inputs.
bool Run(const std::string& sKey, bool bEncrypt, std::string_view sIn, std::string_view sTail,
         std::string& sOut) {
  // Every call starts from the same all-zero IV, as the E002 scheme in the header describes.
  static const unsigned char kZeroIv[16] = {};
  CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!ctx ||
      !EVP_CipherInit_ex(ctx.get(), CipherFor(sKey.size()), nullptr,
                         reinterpret_cast<const unsigned char*>(sKey.data()), kZeroIv, bEncrypt ? 1 : 0))
    return false;
  // With padding off, OpenSSL neither adds padding nor checks it. The input must then be a whole
  // number of 16-byte blocks or EVP_CipherFinal_ex fails, which bEncrypt and bDecrypt guarantee
  // beforehand.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // With padding off the output never exceeds the input. The extra 16 bytes leave room for
  // whatever the final call may write.
  sOut.resize(sIn.size() + sTail.size() + 16);
  auto* pOut = reinterpret_cast<unsigned char*>(sOut.data());
  std::size_t nTotal = 0;
  for (std::string_view sPart : {sIn, sTail}) {
    // EVP lengths are ints: feed at most 1 GiB per call.
    for (std::size_t nAt = 0; nAt < sPart.size();) {
      // 1 << 30 fits an int and is a multiple of 16, so each chunk stays block-aligned.
      int nChunk = static_cast<int>(std::min<std::size_t>(sPart.size() - nAt, 1u << 30)), n = 0;
      if (!EVP_CipherUpdate(ctx.get(), pOut + nTotal, &n,
                            reinterpret_cast<const unsigned char*>(sPart.data() + nAt), nChunk))
        return sOut.clear(), false;
      nAt += static_cast<std::size_t>(nChunk);
      nTotal += static_cast<std::size_t>(n);
    }
  }
  int n = 0;
  if (!EVP_CipherFinal_ex(ctx.get(), pOut + nTotal, &n)) return sOut.clear(), false;
  // Trims the buffer to the bytes actually produced.
  sOut.resize(nTotal + static_cast<std::size_t>(n));
  return true;
}
}  // namespace

CAes::~CAes() { OPENSSL_cleanse(m_sKey.data(), m_sKey.size()); }

bool CAes::bSetKey(std::string_view sKey) { return bSetKey(sKey, 0); }

bool CAes::bSetKey(std::string_view sKey, unsigned nBits) {
  BeginCall();
  // The old key is wiped before the new one is checked. A rejected key therefore leaves the object
  // with no key at all, and later calls fail with "aucune clé AES".
  OPENSSL_cleanse(m_sKey.data(), m_sKey.size());
  m_sKey.clear();
  if (!CipherFor(sKey.size()))
    return Fail("clé AES de " + std::to_string(sKey.size()) + " octets (16, 24 ou 32 attendus)");
  // For example, a 32-byte key passes with nBits 0 or 256 and fails with 128.
  if (nBits != 0 && nBits != sKey.size() * 8)
    return Fail("longueur de clé AES de " + std::to_string(nBits) + " bits pour une clé de " +
                std::to_string(sKey.size()) + " octets");
  m_sKey.assign(sKey);
  return true;
}

bool CAes::bEncrypt(std::string_view sPlain, std::string& sCipher) {
  BeginCall();
  sCipher.clear();
  if (m_sKey.empty()) return Fail("aucune clé AES");
  // PKCS#7: the last block ends with nPad bytes of value nPad (1..16).
  std::size_t nFull = sPlain.size() - sPlain.size() % 16;
  // For example, 20 plain bytes give nFull 16 and nPad 12, so sLast is the 4 leftover bytes plus
  // twelve 0x0C bytes, and the cipher text is 32 bytes. 32 plain bytes give nPad 16 and a whole
  // extra block of 0x10, so 48 bytes come out. Only the short tail is copied; the full blocks
  // reach Run as a view.
  std::size_t nPad = 16 - sPlain.size() % 16;
  std::string sLast(sPlain.substr(nFull));
  sLast.append(nPad, static_cast<char>(nPad));
  if (!Run(m_sKey, true, sPlain.substr(0, nFull), sLast, sCipher)) return Fail("chiffrement AES impossible");
  return true;
}

bool CAes::bDecrypt(std::string_view sCipher, std::string& sPlain) {
  BeginCall();
  sPlain.clear();
  if (m_sKey.empty()) return Fail("aucune clé AES");
  // Checked before Run because, without padding, EVP_CipherFinal_ex rejects a partial block. Zero
  // length is refused since there would be no pad byte to read.
  if (sCipher.empty() || sCipher.size() % 16 != 0)
    return Fail("données chiffrées AES de " + std::to_string(sCipher.size()) +
                " octets (multiple de 16 non nul attendu)");
  if (!Run(m_sKey, false, sCipher, {}, sPlain)) return Fail("déchiffrement AES impossible");
  // PKCS#7 and ANSI X9.23 agree on the last byte: the number of pad bytes.
  auto nPad = static_cast<unsigned char>(sPlain.back());
  // Only the last byte is checked, so the bytes before it may hold anything, which is what X9.23
  // allows.
  if (nPad < 1 || nPad > 16) {
    // The decrypted text is wiped before it is discarded on failure.
    OPENSSL_cleanse(sPlain.data(), sPlain.size());
    sPlain.clear();
    return Fail("remplissage AES invalide (mauvaise clé ou données altérées)");
  }
  // The size is at least 16 here and nPad is at most 16, so the erase stays in range. For example,
  // a last byte of 0x05 removes five bytes.
  sPlain.erase(sPlain.size() - nPad);
  return true;
}

bool CAes::bEncryptToBase64(std::string_view sPlain, std::string& sBase64) {
  std::string sCipher;
  sBase64.clear();
  if (!bEncrypt(sPlain, sCipher)) return false;
  sBase64 = sBase64Encode(sCipher);
  return true;
}

bool CAes::bDecryptFromBase64(std::string_view sBase64, std::string& sPlain) {
  std::string sCipher;
  sPlain.clear();
  if (!bBase64Decode(sBase64, sCipher)) {
    // bDecrypt opens its own call, so BeginCall is needed here only for this early failure, before
    // Fail.
    BeginCall();
    return Fail("données chiffrées: base64 invalide");
  }
  return bDecrypt(sCipher, sPlain);
}

}  // namespace NCrypto
