/*
 * Holds the fixed tables for status codes, header names with their syntax and category, header
 * value tokens and charsets, plus ASCII case-insensitive helpers and the lookups that scan these
 * tables. Header rows are reached by indexing on the identifier, and the other tables are searched
 * linearly. A status code not in the table maps to a computed per-class identifier that matches
 * one of the fallback rows. Token lookups let related headers share one header's rows, and charset
 * names are turned into code page numbers with some alternate spellings accepted.
 */
#include "http/httptables.h"

#include <cstdio>

namespace NHTTP {

namespace {
// The reason text shared by all five per-class fallback rows.
constexpr std::string_view kUnknownReason = "HTTP Code Unknown in QUIRN";
}

// Each row holds an identifier, a code, a class and a reason. Identifiers 0 to 46 belong to listed
// codes, with the 1xx and 2xx warning codes placed after 505. The last five rows have code 0 and
// identifiers 11000 to 15000, which are exactly what nStatusIdFromCode computes for an unlisted
// code of classes 1 to 5.
const SStatusRow kStatusRows[52] = {
    {0, 100, 1, "Continue"},
    {1, 101, 1, "Switching Protocols"},
    {2, 200, 2, "OK"},
    {3, 201, 2, "Created"},
    {4, 202, 2, "Accepted"},
    {5, 203, 2, "Non-Authoritative Information"},
    {6, 204, 2, "No Content"},
    {7, 205, 2, "Reset Content"},
    {8, 206, 2, "Partial Content"},
    {9, 300, 3, "Multiple Choices"},
    {10, 301, 3, "Moved Permanently"},
    {11, 302, 3, "Found"},
    {12, 303, 3, "See Other"},
    {13, 304, 3, "Not Modified"},
    {14, 305, 3, "Use Proxy"},
    {15, 307, 3, "Temporary Redirect"},
    {16, 400, 4, "Bad Request"},
    {17, 401, 4, "Unauthorized"},
    {18, 402, 4, "Payment Required"},
    {19, 403, 4, "Forbidden"},
    {20, 404, 4, "Not Found"},
    {21, 405, 4, "Method Not Allowed"},
    {22, 406, 4, "Not Acceptable"},
    {23, 407, 4, "Proxy Authentication Required"},
    {24, 408, 4, "Request Timeout"},
    {25, 409, 4, "Conflict"},
    {26, 410, 4, "Gone"},
    {27, 411, 4, "Length Required"},
    {28, 412, 4, "Precondition Failed"},
    {29, 413, 4, "Request Entity Too Large"},
    {30, 414, 4, "Request-URI Too Long"},
    {31, 415, 4, "Unsupported Media Type"},
    {32, 416, 4, "Requested Range Not Satisfiable"},
    {33, 417, 4, "Expectation Failed"},
    {34, 500, 5, "Internal Server Error"},
    {35, 501, 5, "Not Implemented"},
    {36, 502, 5, "Bad Gateway"},
    {37, 503, 5, "Service Unavailable"},
    {38, 504, 5, "Gateway Timeout"},
    {39, 505, 5, "HTTP Version Not Supported"},
    {40, 110, 1, "Response is Stale"},
    {41, 111, 1, "Revalidation Failed"},
    {42, 112, 1, "Disconnected Operation"},
    {43, 113, 1, "Heuristic Expiration"},
    {44, 199, 1, "Miscellaneous Warning"},
    {45, 214, 2, "Transformation Applied"},
    {46, 299, 2, "Miscellaneous Persistent Warning"},
    {11000, 0, 1, kUnknownReason},
    {12000, 0, 2, kUnknownReason},
    {13000, 0, 3, kUnknownReason},
    {14000, 0, 4, kUnknownReason},
    {15000, 0, 5, kUnknownReason},
};

namespace {
// Short names for the syntax flag sets used in the header rows below; the numbers beside them are
// the combined values.
constexpr std::uint32_t V = kSyntaxValue;
constexpr std::uint32_t kList = kSyntaxValue | kSyntaxList;                   // 9
constexpr std::uint32_t kQList = kSyntaxValue | kSyntaxParams | kSyntaxList;  // 13
constexpr std::uint32_t kTyped = kSyntaxValue | kSyntaxParams;                // 5
constexpr std::uint32_t kTokens = kSyntaxValue | kSyntaxToken;                // 3
constexpr std::uint32_t kCred = kSyntaxCredentials;                           // 0x100
constexpr std::uint32_t kChallenge = kSyntaxCredentials | kSyntaxMerge;       // 0x300
constexpr EHeaderCategory G = EHeaderCategory::General;
constexpr EHeaderCategory Q = EHeaderCategory::Request;
constexpr EHeaderCategory A = EHeaderCategory::Answer;
constexpr EHeaderCategory E = EHeaderCategory::Entity;
constexpr EHeaderCategory O = EHeaderCategory::Other;
}  // namespace

// The rows must stay ordered by identifier, from 21 to 74 with no gaps, because pHeaderRow reads
// the row at nId - 21. Adding a header means adding it at the end with the next identifier. A
// syntax of 0 marks headers whose values are not split.
const SHeaderRow kHeaderRows[54] = {
    {21, "Cache-Control", G, kTokens},
    {22, "Connection", G, V},
    {23, "Date", G, V},
    {24, "Pragma", G, V},
    {25, "Trailers", G, V},
    {26, "Transfer-Encoding", G, V},
    {27, "Upgrade", G, kList},
    {28, "Via", G, kList},
    {29, "Warning", G, V},
    {30, "Accept", Q, kQList},
    {31, "Accept-Charset", Q, kQList},
    {32, "Accept-Encoding", Q, kQList},
    {33, "Accept-Language", Q, kQList},
    {34, "Authorization", Q, kCred},
    {35, "Expect", Q, 0},
    {36, "From", Q, V},
    {37, "Host", Q, V},
    {38, "If-Match", Q, 0},
    {39, "If-Modified-Since", Q, 0},
    {40, "If-None-Match", Q, 0},
    {41, "If-Range", Q, 0},
    {42, "If-Unmodified-Since", Q, 0},
    {43, "Max-Forwards", Q, V},
    {44, "Proxy-Authorization", Q, kCred},
    {45, "Range", Q, V},
    {46, "Referer", Q, V},
    {47, "TE", Q, V},
    {48, "User-Agent", Q, V},
    {49, "Accept-Ranges", A, V},
    {50, "Age", A, V},
    {51, "ETag", A, V},
    {52, "Location", A, V},
    {53, "Proxy-Authenticate", A, kChallenge},
    {54, "Retry-After", A, V},
    {55, "Server", A, V},
    {56, "Vary", A, V},
    {57, "WWW-Authenticate", A, kChallenge},
    {58, "Allow", E, kList},
    {59, "Content-Encoding", E, V},
    {60, "Content-Transfer-Encoding", E, V},
    {61, "Content-Disposition", E, V},
    {62, "Content-Language", E, kList},
    {63, "Content-Length", E, V},
    {64, "Content-Location", E, V},
    {65, "Content-MD5", E, V},
    {66, "Content-Range", E, kCred},
    {67, "Content-Type", E, kTyped},
    {68, "Expires", E, V},
    {69, "Last-Modified", E, V},
    {70, "Keep-Alive", O, V},
    {71, "Cookie", O, V},
    {72, "Cookie2", O, V},
    {73, "Set-Cookie", O, V},
    {74, "Set-Cookie2", O, V},
};

// Allow tokens are distinct powers of two, and the other headers use small numbers unique within
// the header. The WWW-Authenticate rows also serve Authorization, Proxy-Authorization and
// Proxy-Authenticate, and the Content-Encoding rows serve Accept-Encoding and TE (see TokenHeader
// and nHeaderToken).
const SHeaderTokenRow kHeaderTokenRows[45] = {
    {kHdrAllow, 2, "GET"},
    {kHdrAllow, 4, "POST"},
    {kHdrAllow, 8, "PUT"},
    {kHdrAllow, 16, "HEAD"},
    {kHdrAllow, 32, "DELETE"},
    {kHdrAllow, 64, "TRACE"},
    {kHdrAllow, 256, "PATCH"},
    {kHdrAllow, 512, "CONNECT"},
    {kHdrAllow, 1024, "OPTIONS"},
    {kHdrCacheControl, 1, "no-cache"},
    {kHdrCacheControl, 2, "no-store"},
    {kHdrCacheControl, 3, "max-age"},
    {kHdrCacheControl, 4, "max-stale"},
    {kHdrCacheControl, 5, "min-fresh"},
    {kHdrCacheControl, 6, "no-transform"},
    {kHdrCacheControl, 7, "only-if-cached"},
    {kHdrCacheControl, 8, "public"},
    {kHdrCacheControl, 9, "private"},
    {kHdrCacheControl, 10, "must-revalidate"},
    {kHdrCacheControl, 11, "proxy-revalidate"},
    {kHdrCacheControl, 12, "s-maxage"},
    {kHdrPragma, 1, "no-cache"},
    {kHdrConnection, 1, "close"},
    {kHdrContentEncoding, 1, "gzip"},
    {kHdrContentEncoding, 2, "compress"},
    {kHdrContentEncoding, 3, "deflate"},
    {kHdrContentEncoding, 4, "identity"},
    {kHdrTransferEncoding, 1, "gzip"},
    {kHdrTransferEncoding, 2, "compress"},
    {kHdrTransferEncoding, 3, "deflate"},
    {kHdrTransferEncoding, 4, "identity"},
    {kHdrTransferEncoding, 5, "chunked"},
    {kHdrTE, 6, "trailers"},
    {kHdrAcceptRanges, 1, "none"},
    {kHdrAcceptRanges, 2, "bytes"},
    {kHdrWWWAuthenticate, 27, "realm"},
    {kHdrWWWAuthenticate, 28, "domain"},
    {kHdrWWWAuthenticate, 29, "nonce"},
    {kHdrWWWAuthenticate, 30, "opaque"},
    {kHdrWWWAuthenticate, 31, "stale"},
    {kHdrWWWAuthenticate, 32, "algorithm"},
    {kHdrWWWAuthenticate, 33, "qop"},
    {kHdrWWWAuthenticate, 34, "auth"},
    {kHdrWWWAuthenticate, 35, "MD5"},
    {kHdrWWWAuthenticate, 36, "MD5-sess"},
};

// Each row holds an identifier, a name and a code page number, and two pairs of names share a
// number. The name "us_ascii" has an underscore, so "us-ascii" is matched separately in
// nCodePageOfCharset.
const SCharsetRow kCharsetRows[6] = {
    {1, "us_ascii", 20127},   {2, "utf-8", 65001},         {3, "utf-7", 65000},
    {4, "iso-8859-1", 28591}, {5, "unicode-utf-8", 65001}, {6, "unicode-utf-7", 65000},
};

// ---- ASCII helpers -----------------------------------------------------------
namespace {
// Only 'A' to 'Z' are folded; every other byte, including non-ASCII, compares as it is.
constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool bEqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool bStartsWithNoCase(std::string_view s, std::string_view sPrefix) {
  return s.size() >= sPrefix.size() && bEqualsNoCase(s.substr(0, sPrefix.size()), sPrefix);
}

std::string sLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = Lower(c);
  return r;
}

// Only spaces and tabs are removed; CR and LF stay.
std::string_view svTrim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// ---- Lookups ----------------------------------------------------------------
int nVersionId(std::string_view sText) {
  // Only HTTP/1.0 and HTTP/1.1 are known, in any case, and anything else gives 0.
  if (bEqualsNoCase(sText, "HTTP/1.0")) return kVersion10;
  if (bEqualsNoCase(sText, "HTTP/1.1")) return kVersion11;
  return 0;
}

std::string_view sVersionText(int nId) {
  if (nId == kVersion10) return "HTTP/1.0";
  if (nId == kVersion11) return "HTTP/1.1";
  return {};
}

const SStatusRow* pStatusRow(int nId) {
  for (const SStatusRow& r : kStatusRows)
    if (r.nId == nId) return &r;
  return nullptr;
}

// The r.nCode != 0 test keeps code 0 from matching the fallback rows.
int nStatusIdFromCode(int nCode) {
  for (const SStatusRow& r : kStatusRows)
    if (r.nCode == nCode && r.nCode != 0) return r.nId;
  // An unlisted code in 100..599 maps to its class row: 418 gives (10 + 4) * 1000 = 14000. Codes
  // outside that range, such as 600, give kStatusNone.
  if (nCode >= 100 && nCode < 600) return (10 + nCode / 100) * 1000;
  return kStatusNone;
}

// Unknown identifiers give class 0.
int nStatusClass(int nId) {
  const SStatusRow* p = pStatusRow(nId);
  return p ? p->nClass : 0;
}

const SHeaderRow* pHeaderRow(int nId) {
  // Identifiers outside 21..74 give null, which keeps the index inside the table.
  if (nId < 21 || nId > 74) return nullptr;
  return &kHeaderRows[nId - 21];
}

// The name is matched in any case against the table, and 0 means the header is not listed.
int nHeaderId(std::string_view sName) {
  for (const SHeaderRow& r : kHeaderRows)
    if (bEqualsNoCase(r.sName, sName)) return r.nId;
  return 0;
}

namespace {
// The header whose token rows another header shares.
int TokenHeader(int nHeaderId) {
  switch (nHeaderId) {
    case kHdrAcceptEncoding:
      return kHdrContentEncoding;
    case kHdrAuthorization:
    case kHdrProxyAuthorization:
    case kHdrProxyAuthenticate:
      return kHdrWWWAuthenticate;
    default:
      return nHeaderId;
  }
}
}  // namespace

// Looks first in the rows of the header whose tokens are shared. A TE value not found among TE's
// own rows, which hold only "trailers", is then looked up as a content coding, so "gzip" in TE
// gives 1.
int nHeaderToken(int nHeaderId, std::string_view sText) {
  int nOwn = TokenHeader(nHeaderId);
  for (const SHeaderTokenRow& r : kHeaderTokenRows)
    if (r.nHeaderId == nOwn && bEqualsNoCase(r.sText, sText)) return r.nTokenId;
  if (nHeaderId == kHdrTE) return nHeaderToken(kHdrContentEncoding, sText);
  return 0;
}

// The token is mapped back to text through the same sharing, and an unknown pair gives an empty
// view.
std::string_view sHeaderTokenText(int nHeaderId, int nTokenId) {
  int nOwn = TokenHeader(nHeaderId);
  for (const SHeaderTokenRow& r : kHeaderTokenRows)
    if (r.nHeaderId == nOwn && r.nTokenId == nTokenId) return r.sText;
  return {};
}

int nCharsetId(std::string_view sName) {
  for (const SCharsetRow& r : kCharsetRows)
    if (bEqualsNoCase(r.sName, sName)) return r.nId;
  return 0;
}

std::string_view sCharsetName(int nId) {
  for (const SCharsetRow& r : kCharsetRows)
    if (r.nId == nId) return r.sName;
  return {};
}

std::uint32_t nCharsetCodePage(int nId) {
  for (const SCharsetRow& r : kCharsetRows)
    if (r.nId == nId) return r.nCodePage;
  return 0;
}

namespace {
// Digits after a prefix, as a number in [nMin, nMax]; 0 otherwise.
std::uint32_t NumberAfter(std::string_view s, std::string_view sPrefix, std::uint32_t nMin,
                          std::uint32_t nMax) {
  // One to five digits are required after the prefix, which also keeps the number well within 32
  // bits. "windows-1252" gives 1252, while "windows-", "windows-12a" and values out of range give
  // 0.
  if (!bStartsWithNoCase(s, sPrefix) || s.size() == sPrefix.size() || s.size() > sPrefix.size() + 5) return 0;
  std::uint32_t n = 0;
  for (char c : s.substr(sPrefix.size())) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return (n >= nMin && n <= nMax) ? n : 0;
}
}  // namespace

std::uint32_t nCodePageOfCharset(std::string_view sName) {
  // The table is tried first, then the alternate spellings and numbered forms below. A name no
  // rule knows gives 0.
  sName = svTrim(sName);
  if (int nId = nCharsetId(sName)) return nCharsetCodePage(nId);
  if (bEqualsNoCase(sName, "us-ascii") || bEqualsNoCase(sName, "ascii")) return 20127;
  if (bEqualsNoCase(sName, "utf8")) return 65001;
  if (std::uint32_t n = NumberAfter(sName, "windows-", 874, 1258)) return n;
  // "cp850" gives 850, but "cp65001" is above 1258 and gives 0.
  if (std::uint32_t n = NumberAfter(sName, "cp", 437, 1258)) return n;
  // "iso-8859-15" gives 28590 + 15 = 28605. "iso-8859-1" is already found in the table, with the
  // same number this formula would give.
  if (std::uint32_t n = NumberAfter(sName, "iso-8859-", 1, 15)) return 28590 + n;
  if (bEqualsNoCase(sName, "latin1")) return 28591;
  return 0;
}

}  // namespace NHTTP
