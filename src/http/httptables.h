// The HTTP vocabulary: versions, methods, status codes, headers with their
// value syntax, header tokens, MIME types and charsets. Name lookups ignore
// ASCII case unless a function says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "hostbridge/httpmethods.h"

namespace NHTTP {

// ---- Versions --------------------------------------------------------------
inline constexpr int kVersion10 = 10;
inline constexpr int kVersion11 = 11;
int nVersionId(std::string_view sText);  // 0 when not in the table
std::string_view sVersionText(int nId);  // empty when unknown

// ---- Methods (bit values; 1 = not set) -------------------------------------
inline constexpr std::uint32_t kMethodNotSet = NHostBridge::kMethodNotSet;
inline constexpr std::uint32_t kMethodGet = 2;
inline constexpr std::uint32_t kMethodPost = 4;
inline constexpr std::uint32_t kMethodPut = 8;
inline constexpr std::uint32_t kMethodHead = 16;
inline constexpr std::uint32_t kMethodDelete = 32;
inline constexpr std::uint32_t kMethodTrace = 64;
inline constexpr std::uint32_t kMethodPatch = 256;
inline constexpr std::uint32_t kMethodConnect = 512;
inline constexpr std::uint32_t kMethodOptions = 1024;
inline std::uint32_t nMethodId(std::string_view s) { return NHostBridge::nMethodCode(s); }
inline std::string_view sMethodText(std::uint32_t n) { return NHostBridge::sMethodName(n); }

// ---- Status codes ----------------------------------------------------------
struct SStatusRow {
  int nId;
  int nCode;
  int nClass;
  std::string_view sReason;
};
inline constexpr int kStatusNone = -1;
inline constexpr int kStatusOk = 2;
inline constexpr int kStatusMovedPermanently = 10;
inline constexpr int kStatusFound = 11;
inline constexpr int kStatusUnauthorized = 17;
inline constexpr int kStatusProxyAuthRequired = 23;
inline constexpr int kStatusInternalError = 34;
extern const SStatusRow kStatusRows[52];
// The row of a status identifier; null when unknown.
const SStatusRow* pStatusRow(int nId);
// The identifier for a received code: its row, else the unknown row of its
// class (11000 .. 15000), else kStatusNone.
int nStatusIdFromCode(int nCode);
int nStatusClass(int nId);  // 0 when unknown

// ---- Headers ---------------------------------------------------------------
// Value syntax flags.
inline constexpr std::uint32_t kSyntaxValue = 0x1;
inline constexpr std::uint32_t kSyntaxToken = 0x2;
inline constexpr std::uint32_t kSyntaxParams = 0x4;
inline constexpr std::uint32_t kSyntaxList = 0x8;
inline constexpr std::uint32_t kSyntaxCredentials = 0x100;
inline constexpr std::uint32_t kSyntaxMerge = 0x200;

enum class EHeaderCategory : std::uint8_t { General = 1, Request, Answer, Entity, Other };

struct SHeaderRow {
  int nId;
  std::string_view sName;
  EHeaderCategory eCategory;
  std::uint32_t dwSyntax;
};

inline constexpr int kHdrCacheControl = 21;
inline constexpr int kHdrConnection = 22;
inline constexpr int kHdrDate = 23;
inline constexpr int kHdrPragma = 24;
inline constexpr int kHdrTransferEncoding = 26;
inline constexpr int kHdrAccept = 30;
inline constexpr int kHdrAcceptEncoding = 32;
inline constexpr int kHdrAuthorization = 34;
inline constexpr int kHdrHost = 37;
inline constexpr int kHdrProxyAuthorization = 44;
inline constexpr int kHdrTE = 47;
inline constexpr int kHdrUserAgent = 48;
inline constexpr int kHdrAcceptRanges = 49;
inline constexpr int kHdrLocation = 52;
inline constexpr int kHdrProxyAuthenticate = 53;
inline constexpr int kHdrWWWAuthenticate = 57;
inline constexpr int kHdrAllow = 58;
inline constexpr int kHdrContentEncoding = 59;
inline constexpr int kHdrContentTransferEncoding = 60;
inline constexpr int kHdrContentDisposition = 61;
inline constexpr int kHdrContentLength = 63;
inline constexpr int kHdrContentType = 67;
inline constexpr int kHdrCookie = 71;
inline constexpr int kHdrSetCookie = 73;
inline constexpr int kHdrSetCookie2 = 74;
inline constexpr int kHdrContentId = 0;  // Content-ID is not in the table: an other header

extern const SHeaderRow kHeaderRows[54];
const SHeaderRow* pHeaderRow(int nId);
int nHeaderId(std::string_view sName);  // 0 when not in the table

// ---- Header tokens ---------------------------------------------------------
struct SHeaderTokenRow {
  int nHeaderId;
  int nTokenId;
  std::string_view sText;
};
extern const SHeaderTokenRow kHeaderTokenRows[45];
// Token of a header value or parameter name; 0 when unknown. Headers that
// share a vocabulary (TE and Accept-Encoding with Content-Encoding, the
// credentials headers with WWW-Authenticate) look in the shared rows.
int nHeaderToken(int nHeaderId, std::string_view sText);
std::string_view sHeaderTokenText(int nHeaderId, int nTokenId);

// ---- MIME types ------------------------------------------------------------
struct SMimeRow {
  int nId;
  std::string_view sExtension;  // empty: no extension maps to this row
  std::string_view sType;
  bool bText;
};
inline constexpr int kMimeOctetStream = 102;
inline constexpr int kMimeTextPlain = 801;
inline constexpr int kMimeFormUrlEncoded = 1101;
inline constexpr int kMimeTextHtml = 1104;
inline constexpr int kMimeXml = 1105;
inline constexpr int kMimeSoapXml = 1106;
inline constexpr int kMimeJson = 1109;
inline constexpr int kMimeMultipartFirst = 1201;  // multipart/form-data
inline constexpr int kMimeFormData = 1201;
inline constexpr int kMimeMultipartRelated = 1207;
inline constexpr int kMimeMultipartLast = 1210;
inline constexpr bool bIsMultipart(int nId) {
  return nId >= kMimeMultipartFirst && nId <= kMimeMultipartLast;
}

extern const SMimeRow kMimeRows[157];

// A MIME row in effect: a table row, or a type named by the system's list.
struct SMimeType {
  int nId = 0;
  std::string sType;
  bool bText = false;
  bool bKnown() const { return nId != 0; }
};
const SMimeRow* pMimeRowById(int nId);
// By type text: an exact match first, else the first row where the shorter
// text is a prefix of the longer. Parameters after ";" are ignored.
const SMimeRow* pMimeRowByType(std::string_view sType);
SMimeType MimeById(int nId);
SMimeType MimeByType(std::string_view sType);  // unknown types keep their text, id 0
// By file extension (a leading "." is skipped); extensions outside the table
// are looked up in the system's list; the default is text/plain (801).
SMimeType MimeByExtension(std::string_view sExtension);
SMimeType MimeByFileName(std::string_view sFileName);

// ---- Charsets --------------------------------------------------------------
struct SCharsetRow {
  int nId;
  std::string_view sName;
  std::uint32_t nCodePage;
};
inline constexpr int kCharsetUtf8 = 2;
extern const SCharsetRow kCharsetRows[6];
int nCharsetId(std::string_view sName);  // 0 when not in the table
std::string_view sCharsetName(int nId);
std::uint32_t nCharsetCodePage(int nId);  // 0 when unknown
// Code page of a charset name: the table, then "windows-NNNN", "cpNNNN",
// "iso-8859-N", "us-ascii"; 0 when unknown.
std::uint32_t nCodePageOfCharset(std::string_view sName);

// ASCII helpers shared by the layer.
bool bEqualsNoCase(std::string_view a, std::string_view b);
bool bStartsWithNoCase(std::string_view s, std::string_view sPrefix);
std::string sLower(std::string_view s);
std::string_view svTrim(std::string_view s);

}  // namespace NHTTP
