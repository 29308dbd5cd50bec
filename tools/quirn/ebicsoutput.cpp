#include "quirn/ebicsoutput.h"

namespace NQuirnEbics {

bool COutputSink::bTakeOrderData(const char* pData, std::size_t nSize, std::string* pError) {
  std::string sError;
  // A file must be on the disk before the bank lets go of the data.
  if (!m_file.bWrite(pData, nSize, sError)) {
    if (pError) *pError = sError;
    return false;
  }
  m_bTook = true;
  return true;
}

}  // namespace NQuirnEbics
