// H003 OrderIDs: four characters, a letter then letters or digits, never
// repeated for one host and partner (the bank refuses a repeat with 091115).
// The last one used is kept in "<HostID>_<PartnerID>.orderid" beside the bank
// keys, locked while it is read and advanced, so that separate runs and
// processes each take the next free value.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crypto/random.h"
#include "ebics/ebicsclient.h"
#include "ebics/ebicserrors.h"
#include "hostbridge/hostbridge.h"

namespace NEbics {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::size_t kMaxPartnerIdLength = 35;

bool bIsOrderId(std::string_view s) {
  if (s.size() != 4 || s[0] < 'A' || s[0] > 'Z') return false;
  for (char c : s.substr(1))
    if (kDigits.find(c) == std::string_view::npos) return false;
  return true;
}

// The value after s: the last three places count in base 36, the first from
// A to Z; after ZZZZ it starts again at A000.
std::string sNextOrderId(std::string s) {
  for (int i = 3; i >= 1; --i) {
    std::size_t n = kDigits.find(s[static_cast<std::size_t>(i)]);
    if (n + 1 < kDigits.size()) {
      s[static_cast<std::size_t>(i)] = kDigits[n + 1];
      return s;
    }
    s[static_cast<std::size_t>(i)] = '0';
  }
  s[0] = s[0] == 'Z' ? 'A' : static_cast<char>(s[0] + 1);
  return s;
}

bool bIsSafePartnerId(const std::string& s) {
  if (s.empty() || s.size() > kMaxPartnerIdLength || s == "." || s == "..") return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

// Reads the last OrderID of the locked file and writes the next one back.
bool bAdvance(int fd, std::string& sOrderId, std::string& sReason) {
  char buf[32] = {};
  ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
  if (n < 0) return sReason = std::strerror(errno), false;
  std::string_view sLast(buf, static_cast<std::size_t>(n));
  while (!sLast.empty() && (sLast.back() == '\n' || sLast.back() == '\r' || sLast.back() == ' '))
    sLast.remove_suffix(1);
  // Every order before this file existed went out as A000.
  sOrderId = sNextOrderId(bIsOrderId(sLast) ? std::string(sLast) : std::string("A000"));
  std::string sLine = sOrderId + "\n";
  if (::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, sLine.data(), sLine.size(), 0) != static_cast<ssize_t>(sLine.size()) || ::fsync(fd) != 0)
    return sReason = std::strerror(errno), false;
  return true;
}

}  // namespace

std::string CEBICS::sOrderIdFolder() const {
  if (!m_sKeyDirectory.empty()) return m_sKeyDirectory;
  // Keys set as file names: their folder.
  std::string sName;
  if (m_vBankAuthKey.bIsFile())
    sName = m_vBankAuthKey.sFileName();
  else if (m_vBankAuthKey.bIsTextForm())
    sName = m_vBankAuthKey.pszText();
  std::size_t i = sName.rfind('/');
  return i == std::string::npos ? "" : sName.substr(0, i + 1);
}

bool CEBICS::bNextOrderId(std::string& sOrderId, CHostVariant& vResult) {
  std::string sFolder = sOrderIdFolder();
  if (sFolder.empty()) {
    // No folder of bank keys to keep the count in: a random value makes a
    // repeat unlikely across runs.
    std::string sRandom = NCrypto::sRandom16();
    sOrderId = "A000";
    sOrderId[0] = static_cast<char>('A' + static_cast<unsigned char>(sRandom[0]) % 26);
    for (std::size_t i = 1; i < 4; ++i) sOrderId[i] = kDigits[static_cast<unsigned char>(sRandom[i]) % 36];
    return true;
  }
  if (!bCheckHostIdForFiles(vResult)) return false;
  if (!bIsSafePartnerId(m_sPartnerId)) {
    SetMessageError(vResult, kMsgBadPartnerId, m_sPartnerId);
    return false;
  }
  std::string sPath = sFolder + m_sHostId + "_" + m_sPartnerId + ".orderid";
  int fd = ::open(sPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  std::string sReason;
  bool bOk = fd >= 0;
  if (!bOk) sReason = std::strerror(errno);
  if (bOk && (::fchmod(fd, 0600) != 0 || ::flock(fd, LOCK_EX) != 0)) {
    sReason = std::strerror(errno);
    bOk = false;
  }
  if (bOk) bOk = bAdvance(fd, sOrderId, sReason);
  if (fd >= 0) ::close(fd);  // releases the lock
  if (!bOk) SetMessageError(vResult, kMsgOrderIdFile, sPath, sReason);
  return bOk;
}

}  // namespace NEbics
