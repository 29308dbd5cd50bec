/*
 * Builds multipart/form-data bodies one field at a time. Each call appends a delimiter line and a
 * Content-Disposition header with the escaped field name. For bytes or a file it adds a filename
 * and a type, then the value follows.
 */
#include "http/formdata.h"

#include "hostbridge/hostbridge.h"
#include "http/httptables.h"
#include "http/mimeentity.h"

namespace NHTTP {

std::string sFormDataName(std::string_view sName) {
  std::string r;
  for (char c : sName) {
    // Example: a"b gives a%22b, so the name cannot end the quoted string early.
    if (c == '"')
      r += "%22";
    else if (c == '\r')
      r += "%0D";
    else if (c == '\n')
      r += "%0A";
    else
      r += c;
  }
  return r;
}

std::string_view svBaseName(std::string_view sPath) {
  // Example: "C:\dir\f.pdf" gives "f.pdf"; a name without a separator is returned whole.
  std::size_t n = sPath.find_last_of("/\\");
  return n == std::string_view::npos ? sPath : sPath.substr(n + 1);
}

bool AddFormField(std::string& sBody, std::string_view sBoundary, std::string_view sFieldName,
                  const CHostVariant& vValue, bool bLast, SHttpError& err) {
  std::string sPart = "--" + std::string(sBoundary) + "\r\nContent-Disposition: form-data; name=\"" +
                      sFormDataName(sFieldName) + "\"";
  if (vValue.bIsBytes() || vValue.bIsFile()) {
    std::string sFileName = "data.bin";
    std::string sType = "application/octet-stream";
    std::string sBytes(vValue.abBytes().begin(), vValue.abBytes().end());
    if (vValue.bIsFile()) {
      sFileName = std::string(svBaseName(vValue.sFileName()));
      sType = MimeByFileName(sFileName).sType;
      // Only a file that is not loaded yet is read from disk, and a read failure returns before
      // sBody is touched.
      if (!vValue.bFileLoaded() && !bReadFile(vValue.sFileName(), sBytes))
        return err.Fail(kErrGeneral,
                        NHostBridge::sMessageText(kMsgFileUnreadable, vValue.sFileName().c_str()));
    }
    sPart += "; filename=\"" + sFormDataName(sFileName) + "\"\r\nContent-Type: " + sType + "\r\n\r\n";
    sPart += sBytes;
    sPart += "\r\n";  // the next delimiter must start a line
  } else {
    sPart += "\r\n\r\n" + vValue.sText() + "\r\n";
  }
  // The part is built separately and appended whole, so a failure leaves the body as it was.
  sBody += sPart;
  if (bLast) sBody += "--" + std::string(sBoundary) + "--\r\n";
  return true;
}

}  // namespace NHTTP
