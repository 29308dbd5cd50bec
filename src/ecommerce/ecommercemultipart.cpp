// multipart/form-data bodies of the image uploads.
#include <fstream>

#include "ecommerce/ecommerceclient.h"
#include "ecommerce/ecommerceerrors.h"
#include "foundation/requestid.h"
#include "hostbridge/hostbridge.h"
#include "http/formdata.h"
#include "http/httptables.h"
#include "http/mimesystem.h"
#include "webservice/restshape.h"

namespace NECommerce {
namespace {

// The table's type for the extension, then the system's list, then bytes.
std::string sContentTypeOf(std::string_view svFileName) {
  // The last dot decides, so "a.tar.gz" looks up "gz". A name without a dot goes straight to
  // bytes.
  std::size_t nDot = svFileName.rfind('.');
  if (nDot == std::string_view::npos) return "application/octet-stream";
  std::string_view svExt = svFileName.substr(nDot + 1);
  // Extensions compare without regard to case, so "PNG" matches a row for "png".
  for (const NHTTP::SMimeRow& r : NHTTP::kMimeRows) {
    if (r.sExtension.size() != svExt.size()) continue;
    bool bSame = true;
    for (std::size_t i = 0; i < svExt.size() && bSame; ++i)
      bSame = std::tolower(static_cast<unsigned char>(r.sExtension[i])) ==
              std::tolower(static_cast<unsigned char>(svExt[i]));
    if (bSame) return std::string(r.sType);
  }
  std::string sSystem = NHTTP::sSystemMimeType(svExt);
  return sSystem.empty() ? "application/octet-stream" : sSystem;
}

// Bytes without a file name get one from their signature, so that the shop
// sees the image type it checks.
std::string sNameForBytes(const std::vector<std::uint8_t>& ab, const std::string& sPart) {
  // A signature matches only when there are at least as many bytes as the signature; shorter data
  // falls through to ".bin".
  auto starts = [&](std::string_view sig) {
    return ab.size() >= sig.size() &&
           std::equal(sig.begin(), sig.end(), ab.begin(),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
  };
  if (starts("\xFF\xD8\xFF")) return sPart + ".jpg";
  if (starts("\x89PNG")) return sPart + ".png";
  if (starts("GIF8")) return sPart + ".gif";
  // WebP needs "RIFF" at offset 0 and "WEBP" at offset 8, so at least 12 bytes.
  if (starts("RIFF") && ab.size() >= 12 &&
      std::string_view(reinterpret_cast<const char*>(ab.data()) + 8, 4) == "WEBP")
    return sPart + ".webp";
  return sPart + ".bin";
}

bool bReadFile(const std::string& sPath, std::size_t nMax, std::vector<std::uint8_t>& ab,
               std::uint32_t& nMsg) {
  // Opening at the end makes tellg give the file size without reading.
  std::ifstream in(sPath, std::ios::binary | std::ios::ate);
  if (!in) {
    nMsg = kMsgFileUnreadable;
    return false;
  }
  std::streamoff nSize = in.tellg();
  if (nSize < 0) {
    nMsg = kMsgFileUnreadable;
    return false;
  }
  // The limit is checked before reading, so an oversized file is never loaded into memory.
  if (static_cast<std::uint64_t>(nSize) > nMax) {
    nMsg = kMsgFileTooLarge;
    return false;
  }
  ab.resize(static_cast<std::size_t>(nSize));
  in.seekg(0);
  // A zero-length file is accepted without a read.
  if (nSize && !in.read(reinterpret_cast<char*>(ab.data()), nSize)) {
    nMsg = kMsgFileUnreadable;
    return false;
  }
  return true;
}

}  // namespace

bool CClientECommerce::BuildMultipart(const TMultipartParts& parts, std::string& sBody,
                                      std::string& sContentType, std::size_t nMaxFileBytes) {
  std::uint64_t nId = NRequestId::NewRequestId();
  // The boundary is 27 dashes, then the request id in upper base-32 and in decimal. A new id is
  // drawn for each body.
  std::string sBoundary = std::string(27, '-') + NWebService::sBase32Upper(nId) + std::to_string(nId);
  sContentType = "multipart/form-data; boundary=" + sBoundary;
  sBody.clear();
  // Parts are written in the map's key order, not the order in which the caller added them.
  for (const auto& [sName, vValue] : parts) {
    std::string sPart = NHTTP::sFormDataName(sName);
    // Any value that is neither a file nor bytes is sent as a plain text field.
    if (!vValue.bIsFile() && !vValue.bIsBytes()) {
      std::string sValue;
      vValue.bGetText(sValue);
      sBody += "--" + sBoundary + "\r\nContent-Disposition: form-data; name=\"" + sPart + "\"\r\n\r\n" +
               sValue + "\r\n";
      continue;
    }
    std::string sFileName;
    // By default the variant's own bytes are used; a file already loaded keeps these, and only an
    // unloaded file switches to abFile.
    const std::vector<std::uint8_t>* pBytes = &vValue.abBytes();
    std::vector<std::uint8_t> abFile;
    if (vValue.bIsFile()) {
      // Only the base name leaves the machine: the shop needs no local path.
      sFileName = std::string(NHTTP::svBaseName(vValue.sFileName()));
      if (!vValue.bFileLoaded()) {
        std::uint32_t nMsg = 0;
        if (!bReadFile(vValue.sFileName(), nMaxFileBytes, abFile, nMsg)) {
          std::string sMax = std::to_string(nMaxFileBytes);
          // Both an unreadable file and a file over the limit give kErrBadValue. The message
          // inserts the full local path and the limit.
          SetError(kErrBadValue, NHostBridge::sMessageText(nMsg, vValue.sFileName().c_str(), sMax.c_str()));
          return false;
        }
        pBytes = &abFile;
      }
    } else {
      sFileName = sNameForBytes(*pBytes, sName);
    }
    // The limit is checked again here because direct bytes and files already loaded never passed
    // through bReadFile's check.
    if (pBytes->size() > nMaxFileBytes) {
      std::string sMax = std::to_string(nMaxFileBytes);
      SetError(kErrBadValue, NHostBridge::sMessageText(kMsgFileTooLarge, sFileName.c_str(), sMax.c_str()));
      return false;
    }
    sBody += "--" + sBoundary + "\r\nContent-Disposition: form-data; name=\"" + sPart + "\"; filename=\"" +
             NHTTP::sFormDataName(sFileName) + "\"\r\nContent-Type: " + sContentTypeOf(sFileName) +
             "\r\n\r\n";
    sBody.append(reinterpret_cast<const char*>(pBytes->data()), pBytes->size());
    sBody += "\r\n";
  }
  // The closing delimiter ends with "--". An empty map gives a body holding only this line.
  sBody += "--" + sBoundary + "--\r\n";
  return true;
}

}  // namespace NECommerce
