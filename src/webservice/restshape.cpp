/*
 * Shapes REST requests: it joins paths, sorts HTTP methods into those with and without a body,
 * guesses a content type from a body, and writes multipart/form-data bodies. bBuildFormData writes
 * each parameter through AddFormField, or through bAddTypedFilePart when the caller names the
 * part's type.
 */
#include "webservice/restshape.h"

#include "foundation/requestid.h"
#include "hostbridge/hostbridge.h"
#include "http/formdata.h"
#include "http/httpheader.h"
#include "http/httptables.h"
#include "http/mimeentity.h"

namespace NWebService {
std::string_view svWithoutLeadingSlashes(std::string_view s) {
  // Both "/" and "\" count; a text made only of slashes gives an empty view.
  std::size_t n = s.find_first_not_of("/\\");
  return n == std::string_view::npos ? std::string_view() : s.substr(n);
}

namespace {

// A file part whose type the caller names, in the form AddFormField writes.
bool bAddTypedFilePart(std::string& sBody, std::string_view sBoundary, const SWSParameter& p,
                       NHTTP::SHttpError& err) {
  const CHostVariant& v = p.vValue;
  // A bytes value keeps the name "data.bin"; a file takes its base name and is read here when not
  // loaded yet.
  std::string sBytes(v.abBytes().begin(), v.abBytes().end());
  std::string sFileName = "data.bin";
  if (v.bIsFile()) {
    sFileName = std::string(NHTTP::svBaseName(v.sFileName()));
    if (!v.bFileLoaded() && !NHTTP::bReadFile(v.sFileName(), sBytes))
      return err.Fail(NHTTP::kErrGeneral,
                      NHostBridge::sMessageText(NHTTP::kMsgFileUnreadable, v.sFileName().c_str()));
  }
  std::string sPart = "--" + std::string(sBoundary) + "\r\nContent-Disposition: form-data; name=\"" +
                      NHTTP::sFormDataName(p.sName) + "\"; filename=\"" + NHTTP::sFormDataName(sFileName) +
                      "\"\r\n";
  // The type is the caller's text: it must not open a header line of its own.
  if (!NHTTP::bAppendHeaderLine(sPart, "Content-Type", p.sContentType, err)) return false;
  // No closing boundary here; bBuildFormData adds it after a typed last part.
  sBody += sPart + "\r\n" + sBytes + "\r\n";
  return true;
}

}  // namespace

bool bJoinRestPath(std::string_view sPath, std::string_view sSubPath, std::string& sOut) {
  sOut.clear();
  // e.g. ("api", "items") gives "/api/items", ("", "//items") gives "/items" and ("/", "") gives
  // "/"; a given path leaves the sub-path's own leading slashes untouched.
  if (!sPath.empty()) {
    sOut = std::string(svWithoutLeadingSlashes(sPath));
  } else {
    sSubPath = svWithoutLeadingSlashes(sSubPath);
    if (sSubPath.empty()) return false;
  }
  if (!sSubPath.empty()) {
    if (!sOut.empty() && sOut.back() != '/') sOut += '/';
    sOut += sSubPath;
  }
  if (sOut.empty() || sOut.front() != '/') sOut.insert(sOut.begin(), '/');
  return true;
}

EMethodBody MethodBody(std::int32_t nMethod) {
  switch (nMethod) {
    case 2:     // GET
    case 16:    // HEAD
    case 64:    // TRACE
    case 1024:  // OPTIONS
      return EMethodBody::kNone;
    case 4:    // POST
    case 8:    // PUT
    case 32:   // DELETE
    case 256:  // PATCH
    case 512:  // CONNECT
      return EMethodBody::kBody;
    // Any other number, combined or unknown, is unsupported.
    default:
      return EMethodBody::kUnsupported;
  }
}

int nContentTypeOfBody(const CHostVariant& vBody) {
  if (vBody.bIsEmpty()) return 0;
  if (vBody.bIsBytes()) return vBody.abBytes().empty() ? 0 : NHTTP::kMimeOctetStream;
  if (vBody.bIsFile()) return NHTTP::MimeByFileName(vBody.sFileName()).nId;
  std::string s = vBody.sText();
  std::size_t n = s.find_first_not_of(" \t\n\v\f\r");
  // Whitespace-only text passes this check, finds no first character and goes as plain text.
  if (s.empty()) return 0;
  char c = n == std::string::npos ? '\0' : s[n];
  if (c == '<') return NHTTP::kMimeXml;
  if (c == '[' || c == '{') return NHTTP::kMimeJson;
  return NHTTP::kMimeTextPlain;
}

std::string sBase32Upper(std::uint64_t n) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string s;
  do {
    // e.g. 33 gives "11"; 0 still gives "0" because the loop runs once.
    s.insert(s.begin(), kDigits[n % 32]);
    n /= 32;
  } while (n);
  return s;
}

std::string sNewFormDataBoundary() {
  std::uint64_t nFirst = NRequestId::NewRequestId();
  std::uint64_t nSecond = NRequestId::NewRequestId();
  // Two fresh request ids follow a fixed prefix, the second one written first, so each call gives
  // a new boundary.
  return "--------------------------QUIRN" + sBase32Upper(nSecond) + sBase32Upper(nFirst);
}

bool bBuildFormData(const TWSParameters& aParams, std::string_view sBoundary, std::string& sBody,
                    NHTTP::SHttpError& err) {
  for (std::size_t i = 0; i < aParams.size(); ++i) {
    const SWSParameter& p = aParams[i];
    bool bLast = i + 1 == aParams.size();
    // A typed part needs a content type and a file or bytes value; text values go through
    // AddFormField even when a type is given.
    bool bTyped = !p.sContentType.empty() && (p.vValue.bIsFile() || p.vValue.bIsBytes());
    if (bTyped) {
      if (!bAddTypedFilePart(sBody, sBoundary, p, err)) return false;
      if (bLast) sBody += "--" + std::string(sBoundary) + "--\r\n";
    } else if (!NHTTP::AddFormField(sBody, sBoundary, p.sName, p.vValue, bLast, err)) {
      return false;
    }
  }
  // An empty list leaves the body untouched and succeeds.
  return true;
}

}  // namespace NWebService
