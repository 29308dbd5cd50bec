/*
 * bOpen creates name.part beside the target, and bWrite appends each chunk and syncs it. bCommit
 * closes the temporary and renames it to the target, while Discard closes and unlinks it. Standard
 * output skips all of this. m_sTemp is non-empty only while a temporary file exists, and Discard
 * and the destructor rely on that.
 */
#include "quirn/outputfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace NQuirn {
namespace {

bool bWriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    // A write interrupted by a signal is retried, and a short write advances and loops. A result
    // of zero or an error fails the whole write.
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

std::string sReason(const std::string& sPath) {
  return "cannot write " + sPath + ": " + std::strerror(errno);
}

}  // namespace

bool COutputFile::bOpen(std::string& sError) {
  if (bToStdout()) return true;
  struct stat st {};
  if (::stat(m_sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return sError = "cannot write " + m_sPath + ": it is a folder", false;
  m_sTemp = m_sPath + ".part";
  // O_TRUNC empties a leftover .part file, and O_NOFOLLOW refuses a symbolic link at the temporary
  // name.
  m_fd = ::open(m_sTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (m_fd < 0) {
    sError = sReason(m_sTemp);
    m_sTemp.clear();
    return false;
  }
  return true;
}

bool COutputFile::bWrite(const char* pData, std::size_t nSize, std::string& sError) {
  int fd = bToStdout() ? STDOUT_FILENO : m_fd;
  bool bOk = fd >= 0 && bWriteAll(fd, pData, nSize);
  if (bOk && !bToStdout() && ::fsync(fd) != 0) bOk = false;
  if (!bOk) return sError = sReason(bToStdout() ? std::string("standard output") : m_sTemp), false;
  return true;
}

bool COutputFile::bCommit(std::string& sError) {
  if (bToStdout()) return true;
  bool bOk = ::close(m_fd) == 0;
  m_fd = -1;
  // rename replaces an existing target in one step. On any failure the reason names the target and
  // the temporary file is removed.
  if (bOk && ::rename(m_sTemp.c_str(), m_sPath.c_str()) == 0) {
    m_sTemp.clear();
    return true;
  }
  sError = sReason(m_sPath);
  Discard();
  return false;
}

void COutputFile::Discard() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_sTemp.empty()) ::unlink(m_sTemp.c_str());
  m_sTemp.clear();
}

bool bWriteOutputFile(const std::string& sPath, const std::string& sData, std::string& sError) {
  COutputFile file(sPath);
  if (file.bToStdout()) {
    std::fwrite(sData.data(), 1, sData.size(), stdout);
    // A terminal prompt should not follow the data on its last line.
    if (!sData.empty() && sData.back() != '\n' && isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    return std::fflush(stdout) == 0;
  }
  return file.bOpen(sError) && file.bWrite(sData.data(), sData.size(), sError) && file.bCommit(sError);
}

}  // namespace NQuirn
