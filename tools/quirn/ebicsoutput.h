// Where `quirn ebics` puts downloaded order data: a file named by -o, or
// standard output. The file's temporary twin is opened before the bank is
// asked, the data go there before the bank is told they arrived, and only a
// whole file takes the final name.
#pragma once
#include <string>

#include "webservice/ebics.h"

namespace NQuirnEbics {

class COutputSink final : public IEBICSDataSink {
 public:
  // sPath empty or "-": standard output.
  explicit COutputSink(std::string sPath) : m_sPath(std::move(sPath)) {}
  ~COutputSink();
  COutputSink(const COutputSink&) = delete;
  COutputSink& operator=(const COutputSink&) = delete;

  // Opens the temporary file; false with the reason.
  bool bOpen(std::string& sError);
  bool bTakeOrderData(const char* pData, std::size_t nSize, std::string* pError) override;
  bool bTookData() const { return m_bTook; }
  // Gives the written file its name; false with the reason.
  bool bCommit(std::string& sError);
  // Removes what was written (also done by the destructor unless committed).
  void Discard();

 private:
  bool bToStdout() const { return m_sPath.empty() || m_sPath == "-"; }
  std::string m_sPath, m_sTemp;
  int m_fd = -1;
  bool m_bTook = false;
};

// Writes the whole text to the file (beside, then renamed) or standard output.
bool bWriteOutput(const std::string& sPath, const std::string& sData, std::string& sError);

}  // namespace NQuirnEbics
