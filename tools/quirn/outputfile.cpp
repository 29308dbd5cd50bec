#include "quirn/outputfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace NQuirn {

bool bWriteOutputFile(const std::string& sPath, const std::string& sData, std::string& sError) {
  if (sPath.empty() || sPath == "-") {
    std::fwrite(sData.data(), 1, sData.size(), stdout);
    if (!sData.empty() && sData.back() != '\n' && isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    return std::fflush(stdout) == 0;
  }
  std::string sTemp = sPath + ".part";
  int fd = ::open(sTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return sError = "cannot write " + sPath, false;
  std::size_t nDone = 0;
  while (nDone < sData.size()) {
    ssize_t n = ::write(fd, sData.data() + nDone, sData.size() - nDone);
    if (n <= 0) break;
    nDone += static_cast<std::size_t>(n);
  }
  bool bOk = nDone == sData.size() && ::fsync(fd) == 0;
  bOk = ::close(fd) == 0 && bOk;
  if (bOk && ::rename(sTemp.c_str(), sPath.c_str()) == 0) return true;
  ::unlink(sTemp.c_str());
  return sError = "cannot write " + sPath, false;
}

}  // namespace NQuirn
