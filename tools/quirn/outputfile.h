// Writing a command's result: to standard output, or to a file that is
// written beside its target and renamed, so that a failure never leaves half
// a file.
#pragma once
#include <cstddef>
#include <string>
#include <utility>

namespace NQuirn {

// A result file being written: the data go to its temporary twin (the name
// and ".part"), which takes the final name only when whole. A path empty or
// "-" means standard output.
class COutputFile {
 public:
  explicit COutputFile(std::string sPath) : m_sPath(std::move(sPath)) {}
  ~COutputFile() { Discard(); }
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  bool bToStdout() const { return m_sPath.empty() || m_sPath == "-"; }
  // Opens the temporary file; false with the reason.
  bool bOpen(std::string& sError);
  // Appends the bytes, on the disk before it returns; false with the reason.
  bool bWrite(const char* pData, std::size_t nSize, std::string& sError);
  // Gives the written file its name; false with the reason.
  bool bCommit(std::string& sError);
  // Removes what was written (also done by the destructor unless committed).
  void Discard();

 private:
  std::string m_sPath, m_sTemp;
  int m_fd = -1;
};

// The whole text to the file (sPath empty or "-": standard output). False
// with sError on failure.
bool bWriteOutputFile(const std::string& sPath, const std::string& sData, std::string& sError);

}  // namespace NQuirn
