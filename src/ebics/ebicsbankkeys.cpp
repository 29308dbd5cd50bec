// Bank key files: named from HostID, protocol version and key version, written
// whole or not at all, and the optional comparison of the bank's keys with
// digests the host knows from the bank's letter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crypto/base64.h"
#include "crypto/ebicskeydigest.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicserrors.h"
#include "hostbridge/hostbridge.h"
#include "hostbridge/settingnames.h"

namespace NEbics {
namespace {

constexpr std::size_t kMaxHostIdLength = 35;

bool bIsSafeHostId(const std::string& s) {
  if (s.empty() || s.size() > kMaxHostIdLength || s == "." || s.find("..") != std::string::npos) return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

bool bIsBareFileName(const std::string& s) {
  if (s.empty() || s == "." || s == "..") return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == '/' || c == '\\') return false;
  return true;
}

bool bFail(std::string& sReason) {
  sReason = std::strerror(errno);
  return false;
}

// Writes the whole file under sPath (created fresh: a stale copy or a
// planted link in its place is removed first, never followed).
bool bWriteNew(const std::string& sPath, const std::string& sData, std::string& sReason) {
  if (::unlink(sPath.c_str()) != 0 && errno != ENOENT) return bFail(sReason);
  int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return bFail(sReason);
  ::fchmod(fd, 0644);  // whatever the umask says: bank keys are public
  std::size_t nDone = 0;
  bool bOk = true;
  while (bOk && nDone < sData.size()) {
    ssize_t n = ::write(fd, sData.data() + nDone, sData.size() - nDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      bOk = bFail(sReason);
    else
      nDone += static_cast<std::size_t>(n);
  }
  if (bOk && ::fsync(fd) != 0) bOk = bFail(sReason);
  if (::close(fd) != 0 && bOk) bOk = bFail(sReason);
  if (!bOk) ::unlink(sPath.c_str());
  return bOk;
}

std::string sFolderOf(const std::string& sPath) {
  std::size_t i = sPath.rfind('/');
  return i == std::string::npos ? "." : sPath.substr(0, i + 1);
}

void SyncFolder(const std::string& sFolder) {
  int fd = ::open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A key file may replace a file or a link, not a folder or a device.
bool bReplaceable(const std::string& sPath, std::string& sReason) {
  struct stat st {};
  if (::lstat(sPath.c_str(), &st) != 0) return errno == ENOENT || bFail(sReason);
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return true;
  sReason = std::strerror(EISDIR);
  return false;
}

constexpr const char* kNewSuffix = ".new";
constexpr const char* kPendingSuffix = ".pending";

// The two files are written whole beside their targets first; a marker then
// records that both are complete before they are renamed into place. A save
// cut short before the marker leaves the old pair; one cut short after it is
// completed by the next reader (bCompletePendingKeyPair). Readers never take
// a new X002 with an old E002.
bool bWritePair(const std::string& sDirectory, const std::string (&aName)[2],
                const std::vector<std::uint8_t>* (&aData)[2], std::string& sPath, std::string& sReason) {
  for (const std::string& sName : aName) {
    sPath = sDirectory + sName;
    if (!bReplaceable(sPath, sReason)) return false;
  }
  for (int i = 0; i < 2; ++i) {
    sPath = sDirectory + aName[i] + kNewSuffix;
    if (!bWriteNew(sPath, std::string(aData[i]->begin(), aData[i]->end()), sReason)) {
      ::unlink((sDirectory + aName[0] + kNewSuffix).c_str());
      return false;
    }
  }
  sPath = sDirectory + aName[0] + kPendingSuffix;
  if (!bWriteNew(sPath, aName[0] + "\n" + aName[1] + "\n", sReason)) {
    for (const std::string& sName : aName) ::unlink((sDirectory + sName + kNewSuffix).c_str());
    return false;
  }
  SyncFolder(sFolderOf(sDirectory + aName[0]));
  for (const std::string& sName : aName) {
    sPath = sDirectory + sName;
    if (::rename((sPath + kNewSuffix).c_str(), sPath.c_str()) != 0) return bFail(sReason);
  }
  SyncFolder(sFolderOf(sDirectory + aName[0]));
  ::unlink((sDirectory + aName[0] + kPendingSuffix).c_str());
  return true;
}

// Hex digests compare without regard to case, spaces or colons.
std::string sNormalisedDigest(const std::string& s) {
  std::string sOut;
  for (char c : s) {
    if (c == ' ' || c == ':') continue;
    sOut += static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  }
  return sOut;
}

}  // namespace

bool CEBICS::bCheckHostIdForFiles(CHostVariant& vResult) const {
  if (!bIsSafeHostId(m_sHostId)) {
    vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBadHostId, m_sHostId.c_str()));
    return false;
  }
  if (m_sVersion != "H003" && m_sVersion != "H004" && m_sVersion != "H005") {
    vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBadVersion, m_sVersion.c_str()));
    return false;
  }
  return true;
}

std::string CEBICS::sBankKeyFileName(const char* pszKeyVersion) const {
  return m_sHostId + "_" + m_sVersion + pszKeyVersion + ".der";
}

bool CEBICS::bSaveBankKeys(const char* pszDirectory, CHostVariant* pResult) {
  CHostVariant vLocal;
  CHostVariant& vResult = pResult ? *pResult : vLocal;
  if (!m_bankAuth.bLoaded() || !m_bankEnc.bLoaded()) return false;
  std::string sDirectory = pszDirectory ? pszDirectory : "";
  std::string aName[2];
  const std::vector<std::uint8_t>* aData[2] = {&m_vBankAuthKey.abBytes(), &m_vBankEncKey.abBytes()};
  int i = 0;
  for (const CHostVariant* pValue : {&m_vBankAuthKey, &m_vBankEncKey}) {
    const std::string& sName = pValue->bIsFile() ? pValue->sFileName() : std::string();
    if (!bIsBareFileName(sName)) {
      vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBadKeyFileName, sName.c_str()));
      return false;
    }
    aName[i++] = sName;
  }
  std::string sPath, sReason;
  if (!bWritePair(sDirectory, aName, aData, sPath, sReason)) {
    vResult.SetError(kErrGeneral, NHostBridge::sMessageText(kMsgFileError, sPath.c_str(), sReason.c_str()));
    return false;
  }
  return true;
}

bool CEBICS::bCompletePendingKeyPair(const std::string& sDirectory, std::string& sReason) const {
  std::string sMarker = sDirectory + sBankKeyFileName("X002") + kPendingSuffix;
  struct stat st {};
  if (::lstat(sMarker.c_str(), &st) != 0) return true;  // no save was cut short
  for (const char* pszKey : {"X002", "E002"}) {
    std::string sPath = sDirectory + sBankKeyFileName(pszKey);
    if (::rename((sPath + kNewSuffix).c_str(), sPath.c_str()) != 0 && errno != ENOENT) return bFail(sReason);
  }
  ::unlink(sMarker.c_str());
  return true;
}

void CEBICS::LoadBankKeys(const char* pszDirectory) {
  CHostVariant vError;
  if (!bCheckHostIdForFiles(vError)) {
    // The slot reports nothing: the refusal surfaces when the keys are used.
    m_vBankAuthKey = vError;
    m_vBankEncKey = vError;
    return;
  }
  std::string sDirectory = pszDirectory ? pszDirectory : "";
  m_sKeyDirectory = sDirectory;
  std::string sReason;
  if (!bCompletePendingKeyPair(sDirectory, sReason)) {
    SetMessageError(vError, kMsgKeyPairPending, sDirectory, sReason);
    m_vBankAuthKey = vError;
    m_vBankEncKey = vError;
    return;
  }
  CHostVariant v(sDirectory + sBankKeyFileName("X002"));
  SetBankAuthenticationKey(&v);
  CHostVariant w(sDirectory + sBankKeyFileName("E002"));
  SetBankEncryptionKey(&w);
}

bool CEBICS::bCheckExpectedBankDigest(const SKeyPair& key, const char* pszKeyVersion, CHostVariant& vResult) {
  // EBICS_BANKKEY_X002_<HostID>: the hexadecimal digest of the bank's letter.
  std::string sExpected;
  std::string sSetting =
      std::string(NSettings::svPrefix(NSettings::kEbicsBankKey)) + pszKeyVersion + "_" + m_sHostId;
  if (m_pHost) m_pHost->vGetSettingText(&sExpected, sSetting.c_str());
  if (sExpected.empty()) return true;
  // Letters print the exponent/modulus digest (H003, H004) or the
  // certificate's (H005, and banks that send certificates earlier): either
  // names this key.
  std::string sActual = sKeyDigest(key, "hex", false);
  std::string sCertificate = sKeyDigest(key, "hex", true);
  std::string sKeyForm;
  if (NCrypto::CPublicKey pub; key.bPublicKey(pub))
    sKeyForm = NCrypto::sHexEncode(NCrypto::sEbicsPublicKeyDigest(pub));
  for (const std::string& s : {sActual, sCertificate, sKeyForm})
    if (!s.empty() && sNormalisedDigest(s) == sNormalisedDigest(sExpected)) return true;
  vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBankKeyMismatch, pszKeyVersion, sActual.c_str()));
  return false;
}

}  // namespace NEbics
