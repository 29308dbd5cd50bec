// Bank key files: named from HostID, protocol version and key version, written
// whole or not at all, and the optional comparison of the bank's keys with
// digests the host knows from the bank's letter.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Writes the bytes under a temporary name beside the target, then renames:
// readers see the old file or the whole new one. O_NOFOLLOW and O_EXCL keep a
// planted link from redirecting the write.
bool bWriteWhole(const std::string& sPath, const std::vector<std::uint8_t>& ab, std::string& sReason) {
  std::string sTemp = sPath + ".tmp" + std::to_string(::getpid());
  int fd = ::open(sTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    sReason = std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0644);  // whatever the umask says: bank keys are public
  std::size_t nDone = 0;
  bool bOk = true;
  while (bOk && nDone < ab.size()) {
    ssize_t n = ::write(fd, ab.data() + nDone, ab.size() - nDone);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      bOk = false;
    else
      nDone += static_cast<std::size_t>(n);
  }
  if (bOk && ::fsync(fd) != 0) bOk = false;
  if (!bOk) sReason = std::strerror(errno);
  if (::close(fd) != 0 && bOk) {
    sReason = std::strerror(errno);
    bOk = false;
  }
  if (bOk && ::rename(sTemp.c_str(), sPath.c_str()) != 0) {
    sReason = std::strerror(errno);
    bOk = false;
  }
  if (!bOk) ::unlink(sTemp.c_str());
  return bOk;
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
  for (const CHostVariant* pValue : {&m_vBankAuthKey, &m_vBankEncKey}) {
    const std::string& sName = pValue->bIsFile() ? pValue->sFileName() : std::string();
    if (!bIsBareFileName(sName)) {
      vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBadKeyFileName, sName.c_str()));
      return false;
    }
    std::string sReason;
    std::string sPath = sDirectory + sName;
    if (!bWriteWhole(sPath, pValue->abBytes(), sReason)) {
      vResult.SetError(kErrGeneral, NHostBridge::sMessageText(kMsgFileError, sPath.c_str(), sReason.c_str()));
      return false;
    }
  }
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
  std::string sActual = sKeyDigest(key, "hex", false);
  if (sNormalisedDigest(sActual) == sNormalisedDigest(sExpected)) return true;
  vResult.SetError(kErrEbics, NHostBridge::sMessageText(kMsgBankKeyMismatch, pszKeyVersion, sActual.c_str()));
  return false;
}

}  // namespace NEbics
