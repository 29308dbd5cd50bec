/*
 * Builds one printable HTML page of EBICS initialisation letters: for each entry of kKeys it reads
 * the key's digest and version from the IEBICS client and writes a section with the ids, today's
 * date, the digest grouped by GroupHash and a signature line. Escape guards every id and title
 * placed in the page, and the style sheet breaks the printed page after each section.
 */
#include "quirn/ebicsletter.h"

#include <cctype>
#include <ctime>

#include "webservice/ebics.h"

namespace NQuirnEbics {
namespace {

// One letter: the key selector passed to the client, the order named in the heading, and the title
// shown under it.
struct SLetterKey {
  std::uint32_t nSelector;
  const char* pszOrder;
  const char* pszTitle;
};
// The table's order is the order of the letters; two of the keys share the HIA heading.
constexpr SLetterKey kKeys[] = {
    {kEbicsKeySignature, "INI", "Signature key (electronic signature)"},
    {kEbicsKeyAuthentication, "HIA", "Authentication key (identification and authentication)"},
    {kEbicsKeyEncryption, "HIA", "Encryption key"},
};

// Replaces &, <, > and " with their entities one character at a time, so "A&B" becomes "A&amp;B";
// other characters pass unchanged.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The local date as YYYY-MM-DD; ten characters and the terminator fit in the buffer.
std::string Today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace

// Uppercases each pair of hex digits, puts a space between pairs and a line break before every
// seventeenth pair (i a multiple of 32): "a1b2" gives "A1 B2", and 64 digits give two lines of
// sixteen pairs; an odd last digit stands alone.
std::string GroupHash(const std::string& sHex) {
  std::string out;
  for (std::size_t i = 0; i < sHex.size(); i += 2) {
    if (i) out += (i % 32 == 0) ? '\n' : ' ';
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(sHex[i])));
    if (i + 1 < sHex.size()) out += static_cast<char>(std::toupper(static_cast<unsigned char>(sHex[i + 1])));
  }
  return out;
}

// Overwrites sHtml from the start; on the first key whose digest comes back empty it stops with
// sError set, leaving a partial page in sHtml.
bool bMakeLetters(IEBICS& ebics, const SLetterIds& ids, std::string& sHtml, std::string& sError) {
  sHtml =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>EBICS initialisation letters</title>\n"
      "<style>body{font-family:sans-serif}section{page-break-after:always;margin:2em}"
      "pre{font-size:1.2em}td{padding:.2em 1em .2em 0}.sign{margin-top:4em;border-top:1px solid #000;"
      "width:20em}</style></head><body>\n";
  for (const SLetterKey& k : kKeys) {
    // The same flag picks the digest here and the wording of the hash row below.
    std::string sHash = ebics.sGetKeyDigest(k.nSelector, ids.bCertificateDigest);
    if (sHash.empty()) return sError = std::string("cannot read the key for ") + k.pszTitle, false;
    std::string sKeyVersion = ebics.sGetKeyVersion(k.nSelector);
    sHtml += "<section><h1>EBICS initialisation letter (" + std::string(k.pszOrder) + ")</h1>\n<h2>" +
             Escape(k.pszTitle) + "</h2>\n<table>\n";
    sHtml += "<tr><td>Date</td><td>" + Today() + "</td></tr>\n";
    sHtml += "<tr><td>Host ID</td><td>" + Escape(ids.sHostId) + "</td></tr>\n";
    sHtml += "<tr><td>User ID</td><td>" + Escape(ids.sUserId) + "</td></tr>\n";
    sHtml += "<tr><td>Partner ID</td><td>" + Escape(ids.sPartnerId) + "</td></tr>\n";
    sHtml += "<tr><td>EBICS version</td><td>" + Escape(ids.sVersion) + "</td></tr>\n";
    sHtml += "<tr><td>Key version</td><td>" + Escape(sKeyVersion) + "</td></tr>\n";
    sHtml += std::string("<tr><td>Hash (SHA-256)</td><td>") +
             (ids.bCertificateDigest ? "of the certificate" : "of the public key (exponent and modulus)") +
             "</td></tr>\n</table>\n";
    sHtml += "<pre>" + GroupHash(sHash) + "</pre>\n";
    sHtml +=
        "<p>I confirm that the key above is mine.</p>\n<p class=\"sign\">Place, date, "
        "signature</p>\n</section>\n";
  }
  sHtml += "</body></html>\n";
  return true;
}

}  // namespace NQuirnEbics
