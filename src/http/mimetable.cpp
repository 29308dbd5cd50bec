// The MIME type table and its lookups.
#include "http/httptables.h"
#include "http/mimesystem.h"

namespace NHTTP {

// Rows that share an id are the extensions of one type. Lookups by id return the first row with
// that id, so that row gives the id's type text: 1105 yields "application/xml" although "text/xml"
// also carries 1105. The multipart rows must stay within 1201..1210 for bIsMultipart. Row order
// also decides prefix matches in pMimeRowByType.
const SMimeRow kMimeRows[157] = {
    // Applications and archives.
    {101, "pdf", "application/pdf", false},
    {102, "bin", "application/octet-stream", false},
    {102, "exe", "application/octet-stream", false},
    {103, "zip", "application/zip", false},
    {104, "gz", "application/gzip", false},
    {105, "tar", "application/x-tar", false},
    {106, "7z", "application/x-7z-compressed", false},
    {107, "rar", "application/vnd.rar", false},
    {108, "bz2", "application/x-bzip2", false},
    {109, "xz", "application/x-xz", false},
    {110, "jar", "application/java-archive", false},
    {111, "rtf", "application/rtf", false},
    {112, "ps", "application/postscript", false},
    {112, "eps", "application/postscript", false},
    {113, "p7m", "application/pkcs7-mime", false},
    {114, "p7s", "application/pkcs7-signature", false},
    {115, "p10", "application/pkcs10", false},
    {116, "p12", "application/x-pkcs12", false},
    {116, "pfx", "application/x-pkcs12", false},
    {117, "cer", "application/pkix-cert", false},
    {118, "crt", "application/x-x509-ca-cert", false},
    {118, "der", "application/x-x509-ca-cert", false},
    {119, "crl", "application/pkix-crl", false},
    {121, "wasm", "application/wasm", false},
    {122, "epub", "application/epub+zip", false},
    {123, "iso", "application/x-iso9660-image", false},
    // Office documents.
    {201, "doc", "application/msword", false},
    {201, "dot", "application/msword", false},
    {202, "xls", "application/vnd.ms-excel", false},
    {202, "xlt", "application/vnd.ms-excel", false},
    {203, "ppt", "application/vnd.ms-powerpoint", false},
    {203, "pps", "application/vnd.ms-powerpoint", false},
    {204, "docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false},
    {205, "xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false},
    {206, "pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation", false},
    {207, "odt", "application/vnd.oasis.opendocument.text", false},
    {208, "ods", "application/vnd.oasis.opendocument.spreadsheet", false},
    {209, "odp", "application/vnd.oasis.opendocument.presentation", false},
    {210, "odg", "application/vnd.oasis.opendocument.graphics", false},
    {211, "vsd", "application/vnd.visio", false},
    {212, "mdb", "application/x-msaccess", false},
    {214, "xps", "application/vnd.ms-xpsdocument", false},
    {215, "kml", "application/vnd.google-earth.kml+xml", true},
    // Images.
    {301, "jpg", "image/jpeg", false},
    {301, "jpeg", "image/jpeg", false},
    {301, "jpe", "image/jpeg", false},
    {302, "gif", "image/gif", false},
    {303, "png", "image/png", false},
    {304, "bmp", "image/bmp", false},
    {305, "tif", "image/tiff", false},
    {305, "tiff", "image/tiff", false},
    {306, "ico", "image/x-icon", false},
    {307, "svg", "image/svg+xml", true},
    {308, "webp", "image/webp", false},
    {309, "avif", "image/avif", false},
    {310, "heic", "image/heic", false},
    {311, "psd", "image/vnd.adobe.photoshop", false},
    {312, "jp2", "image/jp2", false},
    {315, "emf", "image/emf", false},
    // Audio.
    {401, "mp3", "audio/mpeg", false},
    {402, "wav", "audio/wav", false},
    {403, "ogg", "audio/ogg", false},
    {403, "oga", "audio/ogg", false},
    {404, "mid", "audio/midi", false},
    {404, "midi", "audio/midi", false},
    {405, "aac", "audio/aac", false},
    {406, "flac", "audio/flac", false},
    {407, "wma", "audio/x-ms-wma", false},
    {408, "m4a", "audio/mp4", false},
    {409, "aif", "audio/aiff", false},
    {409, "aiff", "audio/aiff", false},
    {410, "opus", "audio/opus", false},
    {411, "weba", "audio/webm", false},
    // Video.
    {501, "mp4", "video/mp4", false},
    {501, "m4v", "video/mp4", false},
    {502, "mpg", "video/mpeg", false},
    {502, "mpeg", "video/mpeg", false},
    {502, "mpe", "video/mpeg", false},
    {503, "avi", "video/x-msvideo", false},
    {504, "mov", "video/quicktime", false},
    {504, "qt", "video/quicktime", false},
    {505, "wmv", "video/x-ms-wmv", false},
    {506, "webm", "video/webm", false},
    {507, "mkv", "video/x-matroska", false},
    {508, "ogv", "video/ogg", false},
    {510, "3gp", "video/3gpp", false},
    {511, "ts", "video/mp2t", false},
    // Fonts.
    {601, "ttf", "font/ttf", false},
    {602, "otf", "font/otf", false},
    {603, "woff", "font/woff", false},
    {604, "woff2", "font/woff2", false},
    {605, "eot", "application/vnd.ms-fontobject", false},
    // Messages.
    {701, "eml", "message/rfc822", true},
    {701, "mime", "message/rfc822", true},
    {702, "", "message/http", true},
    {703, "", "message/partial", false},
    {704, "", "message/delivery-status", true},
    {705, "", "message/disposition-notification", true},
    // Texts.
    {801, "txt", "text/plain", true},
    {801, "text", "text/plain", true},
    {801, "log", "text/plain", true},
    {802, "csv", "text/csv", true},
    {803, "css", "text/css", true},
    {804, "rtx", "text/richtext", true},
    {805, "tsv", "text/tab-separated-values", true},
    {806, "vcf", "text/vcard", true},
    {806, "vcard", "text/vcard", true},
    {807, "ics", "text/calendar", true},
    {808, "md", "text/markdown", true},
    {809, "sgml", "text/sgml", true},
    {809, "sgm", "text/sgml", true},
    {810, "js", "text/javascript", true},
    {810, "mjs", "text/javascript", true},
    {811, "", "text/enriched", true},
    {812, "c", "text/x-c", true},
    {812, "h", "text/x-c", true},
    {813, "java", "text/x-java-source", true},
    {814, "sh", "text/x-sh", true},
    {815, "yaml", "application/yaml", true},
    {815, "yml", "application/yaml", true},
    // Models.
    {903, "stl", "model/stl", false},
    {904, "gltf", "model/gltf+json", true},
    // Structured texts.
    {1001, "", "application/javascript", true},
    {1002, "", "application/ecmascript", true},
    {1003, "", "application/x-javascript", true},
    {1004, "xhtml", "application/xhtml+xml", true},
    {1004, "xht", "application/xhtml+xml", true},
    {1005, "rss", "application/rss+xml", true},
    {1006, "atom", "application/atom+xml", true},
    {1007, "xsl", "application/xslt+xml", true},
    {1007, "xslt", "application/xslt+xml", true},
    {1008, "dtd", "application/xml-dtd", true},
    {1009, "rdf", "application/rdf+xml", true},
    {1010, "wsdl", "application/wsdl+xml", true},
    {1011, "", "application/problem+json", true},
    {1012, "", "application/problem+xml", true},
    // Web services.
    {1101, "", "application/x-www-form-urlencoded", true},
    {1102, "", "application/hal+json", true},
    {1103, "", "application/merge-patch+json", true},
    {1104, "html", "text/html", true},
    {1104, "htm", "text/html", true},
    {1105, "xml", "application/xml", true},
    {1105, "xsd", "text/xml", true},
    {1106, "", "application/soap+xml", true},
    {1107, "", "application/json-patch+json", true},
    {1108, "ndjson", "application/x-ndjson", true},
    {1109, "json", "application/json", true},
    // Multipart.
    {1201, "", "multipart/form-data", false},
    {1202, "", "multipart/mixed", false},
    {1203, "", "multipart/byteranges", false},
    {1204, "", "multipart/alternative", false},
    {1205, "", "multipart/digest", false},
    {1206, "", "multipart/report", false},
    {1207, "mht", "multipart/related", false},
    {1208, "", "multipart/parallel", false},
    {1209, "", "multipart/signed", false},
    {1210, "", "multipart/encrypted", false},
};

namespace {
SMimeType FromRow(const SMimeRow& r) { return SMimeType{r.nId, std::string(r.sType), r.bText}; }

// For example, "text/html ; charset=x" gives "text/html".
std::string_view TypeOnly(std::string_view s) {
  std::size_t n = s.find(';');
  return svTrim(n == std::string_view::npos ? s : s.substr(0, n));
}
}  // namespace

// A linear scan that returns the first row with the id, so 102 gives the "bin" row of
// "application/octet-stream".
const SMimeRow* pMimeRowById(int nId) {
  for (const SMimeRow& r : kMimeRows)
    if (r.nId == nId) return &r;
  return nullptr;
}

const SMimeRow* pMimeRowByType(std::string_view sType) {
  sType = TypeOnly(sType);
  // An empty type is turned away here, because as a prefix it would match the first row.
  if (sType.empty()) return nullptr;
  for (const SMimeRow& r : kMimeRows)
    if (bEqualsNoCase(r.sType, sType)) return &r;
  // The second pass runs only when no row matches exactly. The first row in table order where
  // either text starts the other wins: "image/jp" gives 301 (image/jpeg), and "text/html5" gives
  // 1104.
  for (const SMimeRow& r : kMimeRows) {
    std::string_view sShort = r.sType.size() < sType.size() ? r.sType : sType;
    std::string_view sLong = r.sType.size() < sType.size() ? sType : r.sType;
    if (bStartsWithNoCase(sLong, sShort)) return &r;
  }
  return nullptr;
}

// An unknown id gives a default SMimeType with id 0, for which bKnown() is false.
SMimeType MimeById(int nId) {
  const SMimeRow* p = pMimeRowById(nId);
  return p ? FromRow(*p) : SMimeType{};
}

// For example, "text/x-foo; charset=a" gives id 0, type "text/x-foo" and bText true, because the
// "text/" prefix is checked in any case.
SMimeType MimeByType(std::string_view sType) {
  if (const SMimeRow* p = pMimeRowByType(sType)) return FromRow(*p);
  std::string_view s = TypeOnly(sType);
  return SMimeType{0, std::string(s), bStartsWithNoCase(s, "text/")};
}

SMimeType MimeByExtension(std::string_view sExtension) {
  // Only one leading dot is removed.
  if (!sExtension.empty() && sExtension.front() == '.') sExtension.remove_prefix(1);
  if (!sExtension.empty()) {
    // The table is searched before the system list, so the table's choice wins for every extension
    // it holds.
    for (const SMimeRow& r : kMimeRows)
      if (!r.sExtension.empty() && bEqualsNoCase(r.sExtension, sExtension)) return FromRow(r);
    std::string sSystem = sSystemMimeType(sExtension);
    if (!sSystem.empty()) {
      // A system type that the table knows takes the table's row.
      if (const SMimeRow* p = pMimeRowByType(sSystem); p && bEqualsNoCase(p->sType, sSystem))
        return FromRow(*p);
      // A system type missing from the table gets id 102 with the system's text. bKnown() is then
      // true, although the id does not name that type text.
      return SMimeType{kMimeOctetStream, sSystem, bStartsWithNoCase(sSystem, "text/")};
    }
  }
  // An empty extension and an extension found nowhere both give text/plain (801).
  return MimeById(kMimeTextPlain);
}

// Both "/" and "\" count as separators, and the extension follows the last dot after them.
// "archive.tar.gz" gives "gz" (104); "README" and "file." give text/plain; ".bashrc" looks up
// "bashrc".
SMimeType MimeByFileName(std::string_view sFileName) {
  std::size_t nSlash = sFileName.find_last_of("/\\");
  if (nSlash != std::string_view::npos) sFileName.remove_prefix(nSlash + 1);
  std::size_t nDot = sFileName.rfind('.');
  if (nDot == std::string_view::npos) return MimeById(kMimeTextPlain);
  return MimeByExtension(sFileName.substr(nDot + 1));
}

}  // namespace NHTTP
