// E002 order data: zlib, then AES-128-CBC under a fresh transaction key that
// travels RSA-encrypted (PKCS#1 v1.5) for the recipient's E002 key.
#include "crypto/aes.h"
#include "crypto/base64.h"
#include "crypto/compress.h"
#include "crypto/ebicskeydigest.h"
#include "crypto/rsa.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicserrors.h"
#include "ebics/ebicsorderblocks.h"
#include "ebics/ebicsresponse.h"
#include "ebics/ebicssigneddigest.h"
#include "hostbridge/hostbridge.h"
#include "hostbridge/settingnames.h"

namespace NEbics {
namespace {

// Function names passed with each error so that the message shows where the failure arose.
constexpr const char* kFnEncode = "CEBICS::_bDeflateEncodeOrderData";
constexpr const char* kFnDecode = "CEBICS::_bDecodeInflateOrderData";
constexpr const char* kFnGetOrderData = "CEBICS::_bGetOrderData";
constexpr const char* kFnGetXmlOrderData = "CEBICS::_bGetXMLOrderData";
// Host setting that caps the size of inflated order data; nMaxOrderData reads it.
constexpr const char* kSettingMaxOrderData = NSettings::kEbicsMaxOrderData;

// A digest that names this key: SHA-256 of its certificate, or of its
// exponent and modulus.
bool bNamesKey(const std::string& sDigest, const SKeyPair& key) {
  std::string sReceived;
  // A digest that is not valid base64, or that decodes to nothing, names no key, so an empty
  // digest never matches.
  if (!NCrypto::bBase64Decode(sDigest, sReceived) || sReceived.empty()) return false;
  // The certificate digest is tried first; a key held only as a bare public key falls through to
  // the exponent/modulus digest.
  if (key.pCertificate && sReceived == NCrypto::sEbicsCertificateDigest(*key.pCertificate)) return true;
  NCrypto::CPublicKey pub;
  return key.bPublicKey(pub) && sReceived == NCrypto::sEbicsPublicKeyDigest(pub);
}

}  // namespace

std::uint64_t CEBICS::nMaxOrderData() const {
  // With no host, or a setting of 0, the compressor's default limit applies; a setting of 5000
  // caps output at 5000 bytes.
  std::uint32_t n = m_pHost ? m_pHost->dwGetSetting(kSettingMaxOrderData) : 0;
  return n ? n : NCrypto::CCompressor::kDefaultMaxOutput;
}

bool CEBICS::_bBankEncryptionKey(NCrypto::CRsa& rsa, CHostVariant& vResult) {
  // Fails with a message rather than a toolkit error when no bank E002 key has been loaded, for
  // example before HPB or LoadBankKeys.
  if (!m_bankEnc.bLoaded()) {
    vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgNoBankEncryptionKey));
    return false;
  }
  // A bank certificate takes precedence; only without one is the bare public key imported.
  if (m_bankEnc.pCertificate) {
    if (!rsa.bUseCertificate(*m_bankEnc.pCertificate, false)) {
      SetToolkitError(vResult, kMsgUnexpected, rsa.sLastError(), kFnEncode, 2984);
      return false;
    }
  } else if (!rsa.bImportPublicKey(*m_bankEnc.pPublicKey)) {
    SetToolkitError(vResult, kMsgUnexpected, rsa.sLastError(), kFnEncode, 2992);
    return false;
  }
  return true;
}

bool CEBICS::_bDeflateEncodeOrderData(const std::string& sKey, const std::string& sData,
                                      std::string* pTransactionKey, std::string& sOut,
                                      CHostVariant& vResult) {
  // Cleared first so that a failed call leaves sOut empty.
  sOut.clear();
  NCrypto::CRsa rsa;
  if (!_bBankEncryptionKey(rsa, vResult)) return false;
  // With a null pTransactionKey only the data are encrypted and the transaction key is not
  // RSA-wrapped; otherwise the key is wrapped before any compression work is done.
  if (pTransactionKey) {
    std::string sCipher;
    if (!rsa.bEncrypt(sKey, sCipher)) {
      SetToolkitError(vResult, kMsgUnexpected, rsa.sLastError(), kFnEncode, 3003);
      return false;
    }
    *pTransactionKey = NCrypto::sBase64Encode(sCipher);
  }
  NCrypto::CCompressor zip;
  std::string sCompressed;
  if (!zip.bCompress(sData, sCompressed)) {
    SetToolkitError(vResult, kMsgUnexpected, zip.sLastError(), kFnEncode, 3021);
    return false;
  }
  // Hands over sCompressed, which _bEncryptCompressed empties, so the plain data and the
  // compressed copy are not both kept alongside the cipher text.
  return _bEncryptCompressed(sKey, sCompressed, sOut, vResult);
}

bool CEBICS::_bDigestAndCompress(COrderDataBlocks& data, bool bCompress, std::string& sSignedDigest,
                                 std::string& sCompressed, CHostVariant& vResult) {
  sSignedDigest.clear();
  sCompressed.clear();
  CSignedBytesDigest digest;
  NCrypto::CCompressor zip;
  // With bCompress false no stream is opened and sCompressed stays empty; the digest is still
  // taken over every block.
  bool bOk = !bCompress || zip.bBeginStream(data.nSourceSize());
  std::string_view sBlock;
  // Rewinds so that a source already read, for example by an earlier attempt, is hashed and
  // compressed from its first block.
  data.Rewind();
  while (bOk && data.bNext(sBlock)) {
    digest.Update(sBlock);
    bOk = !bCompress || zip.bAppendStream(sBlock, sCompressed);
  }
  if (bOk && bCompress) bOk = zip.bFinishStream(sCompressed);
  if (!bOk) {
    // Swapping with an empty string releases the buffer's memory, which clear alone may keep, so a
    // large partial output does not linger after a failure.
    std::string().swap(sCompressed);
    SetToolkitError(vResult, kMsgUnexpected, zip.sLastError(), kFnEncode, 3021);
    return false;
  }
  sSignedDigest = digest.sFinal();
  return true;
}

// The compressed bytes go once encrypted: of the three forms of a large
// upload, at most two are held at once.
bool CEBICS::_bEncryptCompressed(const std::string& sKey, std::string& sCompressed, std::string& sOut,
                                 CHostVariant& vResult) {
  sOut.clear();
  NCrypto::CAes aes;
  std::string sCipher;
  // The AES key size is given in bits: a 16-byte transaction key gives 128.
  bool bOk = aes.bSetKey(sKey, static_cast<unsigned>(8 * sKey.size())) && aes.bEncrypt(sCompressed, sCipher);
  // Freed whether or not encryption succeeded.
  std::string().swap(sCompressed);
  if (!bOk) {
    SetToolkitError(vResult, kMsgUnexpected, aes.sLastError(), kFnEncode, 3038);
    return false;
  }
  sOut = NCrypto::sBase64Encode(sCipher);
  return true;
}

bool CEBICS::_bDecodeInflateOrderData(const std::string& sTransactionKey, const std::string& sOrderData,
                                      std::string& sOut, CHostVariant& vResult) {
  sOut.clear();
  std::string sEncryptedKey;
  NCrypto::CRsa rsa;
  // The transaction key arrives base64-encoded.
  if (!NCrypto::bBase64Decode(sTransactionKey, sEncryptedKey)) {
    SetToolkitError(vResult, kMsgUnexpected, "", kFnDecode, 3072);
    return false;
  }
  // The encryption certificate is used when loaded, else the authentication certificate; either
  // one must be a certificate, since a bare public key fails here.
  SKeyPair& own = m_encCert.bLoaded() ? m_encCert : m_authCert;
  if (!own.pCertificate || !rsa.bUseCertificate(*own.pCertificate, true)) {
    SetToolkitError(vResult, kMsgUnexpected, rsa.sLastError(), kFnDecode, 3065);
    return false;
  }
  std::string sKey;
  if (!rsa.bDecrypt(sEncryptedKey, sKey)) {
    SetToolkitError(vResult, kMsgUnexpected, rsa.sLastError(), kFnDecode, 3072);
    return false;
  }
  NCrypto::CAes aes;
  std::string sCompressed;
  bool bOk = aes.bSetKey(sKey, static_cast<unsigned>(8 * sKey.size())) &&
             aes.bDecryptFromBase64(sOrderData, sCompressed);
  // The plain transaction key is overwritten as soon as AES has used it, on success and failure
  // alike.
  std::fill(sKey.begin(), sKey.end(), '\0');
  if (!bOk) {
    SetToolkitError(vResult, kMsgUnexpected, aes.sLastError(), kFnDecode, 3089);
    return false;
  }
  NCrypto::CCompressor zip;
  // Caps inflation so that a small compressed payload cannot expand past the configured limit.
  zip.SetMaxOutput(nMaxOrderData());
  if (!zip.bDecompress(sCompressed, sOut)) {
    SetToolkitError(vResult, kMsgUnexpected, zip.sLastError(), kFnDecode, 3103);
    return false;
  }
  return true;
}

bool CEBICS::_bGetOrderData(NXml::CXmlDocument& response, const SResponseView& view,
                            const std::string& sOrderData, std::string& sOut, CHostVariant& vResult) {
  bool bDuplicate = false;
  // Each lookup runs only when its parent was found; otherwise the index stays 0. bDuplicate
  // collects any repeated element across all the lookups.
  std::uint32_t iTransfer = view.iBody ? nUniqueChild(response, view.iBody, "DataTransfer", bDuplicate) : 0;
  std::uint32_t iInfo = iTransfer ? nUniqueChild(response, iTransfer, "DataEncryptionInfo", bDuplicate) : 0;
  std::uint32_t iDigest = iInfo ? nUniqueChild(response, iInfo, "EncryptionPubKeyDigest", bDuplicate) : 0;
  std::string sDigest = iDigest ? response.GetData(iDigest) : "";
  std::string sVersion = iDigest ? response.GetAttribute(iDigest, "Version") : "";
  std::string sKey = sUniqueChildText(response, iInfo, "TransactionKey", bDuplicate);
  // Rejects the response if any element is repeated, if order data, digest or key is missing, or
  // if the digest is not marked E002.
  if (bDuplicate || sOrderData.empty() || sDigest.empty() || sKey.empty() || sVersion != "E002") {
    SetFormatError(vResult, kFnGetOrderData);
    return false;
  }
  // The bank must have encrypted for our own E002 key. Banks name it by the
  // certificate's digest or by the exponent/modulus digest, whatever the
  // version: either names this key and no other.
  const SKeyPair& own = m_encCert.bLoaded() ? m_encCert : m_authCert;
  if (!bNamesKey(sDigest, own)) {
    SetFormatError(vResult, kFnGetOrderData);
    return false;
  }
  return _bDecodeInflateOrderData(sKey, sOrderData, sOut, vResult);
}

bool CEBICS::_bGetXMLOrderData(const std::string& sText, NXml::CXmlDocument& out, CHostVariant& vResult) {
  // Starts from a fresh document, so no nodes from an earlier parse remain when parsing begins.
  out = NXml::CXmlDocument();
  if (!out.SetDocument(std::string_view(sText), NXml::kCodePageUtf8)) {
    SetFormatError(vResult, kFnGetXmlOrderData);  // position 2806
    return false;
  }
  return true;
}

}  // namespace NEbics
