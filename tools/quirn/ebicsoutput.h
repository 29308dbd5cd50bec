// Where `quirn ebics` puts downloaded order data: a file named by -o, or
// standard output. The file's temporary twin is opened before the bank is
// asked, the data go there before the bank is told they arrived, and only a
// whole file takes the final name.
#pragma once
#include <string>

#include "quirn/outputfile.h"
#include "webservice/ebics.h"

namespace NQuirnEbics {

class COutputSink final : public IEBICSDataSink {
 public:
  // sPath empty or "-": standard output.
  explicit COutputSink(std::string sPath) : m_file(std::move(sPath)) {}
  COutputSink(const COutputSink&) = delete;
  COutputSink& operator=(const COutputSink&) = delete;

  // Opens the temporary file; false with the reason.
  bool bOpen(std::string& sError) { return m_file.bOpen(sError); }
  bool bTakeOrderData(const char* pData, std::size_t nSize, std::string* pError) override;
  bool bTookData() const { return m_bTook; }
  // Gives the written file its name; false with the reason.
  bool bCommit(std::string& sError) { return m_file.bCommit(sError); }
  // Removes what was written (also done by the destructor unless committed).
  void Discard() { m_file.Discard(); }

 private:
  NQuirn::COutputFile m_file;
  bool m_bTook = false;
};

}  // namespace NQuirnEbics
