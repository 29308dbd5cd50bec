// Loading a document from a file and saving it to one.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "xml/xmldocument.h"
#include "xml/xmlencoding.h"

namespace NXml {

namespace {

// Reads in 64 KiB chunks, and refuses before appending a chunk that would reach kMaxDocumentSize,
// so offsets stay 32-bit.
bool bReadFile(const std::string& sPath, std::string& sOut, std::string& sError) {
  std::FILE* f = std::fopen(sPath.c_str(), "rb");
  if (!f) {
    sError = sPath + ": " + std::strerror(errno);
    return false;
  }
  sOut.clear();
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (sOut.size() + n >= kMaxDocumentSize) {
      std::fclose(f);
      sError = sPath + ": file larger than 4 GiB";
      return false;
    }
    sOut.append(buf, n);
  }
  bool bOk = !std::ferror(f);
  if (!bOk) sError = sPath + ": " + std::strerror(errno);
  std::fclose(f);
  return bOk;
}

bool bWriteFile(const std::string& sPath, const std::string& sBytes, std::string& sError) {
  std::FILE* f = std::fopen(sPath.c_str(), "wb");
  if (!f) {
    sError = sPath + ": " + std::strerror(errno);
    return false;
  }
  bool bOk = std::fwrite(sBytes.data(), 1, sBytes.size(), f) == sBytes.size();
  // Buffered data is flushed at fclose, so a failed close also counts as a failed write.
  if (std::fclose(f) != 0) bOk = false;
  if (!bOk) sError = sPath + ": " + std::strerror(errno);
  return bOk;
}

}  // namespace

bool CXmlDocument::bLoad(const std::string& sPath) {
  // Loading is refused while the document is set for stream reading or writing.
  if (m_dwDocFlags & (kDocReadStream | kDocWriteStream)) return false;
  m_results.Clear();
  std::string sBytes, sError;
  if (!bReadFile(sPath, sBytes, sError)) {
    m_results.Add(SResult(EResult::FileError, sError));
    return false;
  }
  DecodeFileBytes(sBytes, bIsUtf8(), m_results);
  // Conversion may grow the text (one byte of Windows-1252 to three of UTF-8).
  if (sBytes.size() >= kMaxDocumentSize) {
    m_results.Add(SResult(EResult::FileError, sPath + ": text larger than 4 GiB once converted"));
    return false;
  }
  m_sText = std::move(sBytes);
  // Saved positions refer to offsets in the old text, so they are dropped before parsing the new
  // one.
  m_savedPositions.clear();
  ResetPosition();
  Parse();
  return bIsWellFormed();
}

bool CXmlDocument::bSave(const std::string& sPath) {
  m_results.Clear();
  std::string sBytes, sError;
  // The Write result is recorded before the write is tried, so a failed save holds it as well as
  // FileError.
  EncodeFileBytes(m_sText, bIsUtf8(), sBytes, m_results);
  if (!bWriteFile(sPath, sBytes, sError)) {
    m_results.Add(SResult(EResult::FileError, sError));
    return false;
  }
  return true;
}

}  // namespace NXml
