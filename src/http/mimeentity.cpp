/*
 * Turns received body bytes into a CMimeEntity tree and back again. bDecodeBody is the entry
 * point: a multipart type goes to DecodeMultipart, which finds the delimiter lines and passes each
 * part to DecodePart; DecodePart parses the part's headers and calls bDecodeBody again one level
 * deeper. One SDecodeContext is shared by the whole tree and counts parts against the limits. A
 * body that is not split is either copied as bytes, or transfer-decoded and recoded into the ANSI
 * code page, with the undone transfer encoding recorded. bEncodeBody walks the same tree back,
 * sending leaf content through EncodeContent and parts between boundary delimiters.
 */
#include "http/mimeentity.h"

#include <fstream>
#include <iterator>

#include "foundation/codepage.h"
#include "foundation/textutil.h"
#include "hostbridge/hostbridge.h"
#include "http/httptables.h"

namespace NHTTP {

// pMimeRowByType ignores parameters, so "text/html; charset=utf-8" gives 1104. A type outside the
// table gives 0, not an error.
int CMimeEntity::nContentTypeId() const {
  const CHTTPHeader* p = m_headers.pGet(kHdrContentType);
  if (!p) return 0;
  const SMimeRow* pRow = pMimeRowByType(p->sValueText());
  return pRow ? pRow->nId : 0;
}

const CHostVariant& CMimeEntity::vMainContent() const {
  // A function-local static gives a lasting empty value to return by reference without touching
  // the entity.
  static const CHostVariant vEmpty;
  // A non-multipart entity, or a multipart one that was never split (for example one under a
  // Content-Encoding), answers with its own content.
  if (!bIsMultipart() || m_aParts.empty()) return m_vContent;
  if (nContentTypeId() != kMimeMultipartRelated) return vEmpty;
  // nContentTypeId returned a nonzero id above, so the Content-Type header exists here.
  const CHTTPHeader* pType = m_headers.pGet(kHdrContentType);
  if (!pType->bHasParam(0, "start")) return vEmpty;
  std::string sStart = pType->sParam(0, "start");
  // The comparison is exact and case-sensitive, and the first part whose Content-ID equals the
  // start value wins.
  for (const CMimeEntity& part : m_aParts) {
    const CHTTPHeader* pId = part.Headers().pGetByName("Content-ID");
    if (pId && pId->sValueText() == sStart) return part.vContent();
  }
  return vEmpty;
}

void CMimeEntity::Clear() {
  m_headers.Clear();
  m_vContent.Clear();
  m_aParts.clear();
  // The undone transfer encoding must be cleared as well; otherwise content set later would be
  // encoded again with an old body's transfer encoding.
  m_sUndoneTransfer.clear();
}

// The file is read in binary mode, so CRLF bytes arrive unchanged. Reaching end of file is
// success; only a stream error (badbit) fails.
bool bReadFile(const std::string& sPath, std::string& sOut) {
  std::ifstream in(sPath, std::ios::binary);
  if (!in) return false;
  sOut.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Decodes "=XX" escapes, with hex digits in either case, and drops soft breaks, "=" followed by
// CRLF or by a bare LF. For example, "A=3Db=\r\nc" becomes "A=bc".
std::string sQuotedPrintableDecode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '=') {
      r += s[i];
    } else if (i + 2 < s.size() && s[i + 1] == '\r' && s[i + 2] == '\n') {
      i += 2;  // soft line break
    } else if (i + 1 < s.size() && s[i + 1] == '\n') {
      i += 1;
    } else if (i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      r += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      r += '=';  // not an escape: kept as it came
    }
  }
  return r;
}

// A CR or LF that is not part of a CRLF pair lies outside 33..126, so it is written as an escape.
std::string sQuotedPrintableEncode(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  constexpr std::size_t kMaxLine = 76;
  std::string r;
  r.reserve(s.size() + s.size() / 8);
  std::size_t nLine = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      r += "\r\n";
      ++i;
      nLine = 0;
      continue;
    }
    // A blank at the end of a line would be taken for padding and dropped.
    bool bLineEnd = i + 1 == s.size() || (s[i + 1] == '\r' && i + 2 < s.size() && s[i + 2] == '\n');
    bool bPlain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !bLineEnd);
    std::size_t nWidth = bPlain ? 1 : 3;
    // kMaxLine - 1 is 75, so content plus the "=" of a soft break never passes 76. Because the
    // full width 3 is checked, an "=XX" escape is never split: with nLine at 74, an escape would
    // need 77 > 75, so the soft break comes first.
    if (nLine + nWidth > kMaxLine - 1) {  // room for the "=" of the soft break
      r += "=\r\n";
      nLine = 0;
    }
    if (bPlain) {
      r += static_cast<char>(c);
    } else {
      r += '=';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    }
    nLine += nWidth;
  }
  return r;
}

// The encoding names are compared exactly and case-sensitively, so "Base64" passes the bytes
// through unchanged.
std::string sDecodeTransfer(std::string_view sEncoding, std::string_view sBytes) {
  if (sEncoding == "base64") return NText::Base64DecodeToString(sBytes);
  if (sEncoding == "quoted-printable") return sQuotedPrintableDecode(sBytes);
  return std::string(sBytes);
}

std::string sEncodeTransfer(std::string_view sEncoding, std::string_view sBytes) {
  if (sEncoding == "base64") return NText::Base64Encode(sBytes);
  if (sEncoding == "quoted-printable") return sQuotedPrintableEncode(sBytes);
  return std::string(sBytes);
}

namespace {

constexpr std::size_t kMaxBoundary = 70;

// Converts s in place from nCodePage to the ANSI code page and leaves s as it was on failure. A
// zero code page (an unknown name from nCodePageOfCharset) fails with kErrCharset instead of
// guessing.
bool ToAnsi(std::string& s, std::uint32_t nCodePage, SHttpError& err) {
  std::uint32_t nAnsi = NText::AnsiCodePage();
  if (nCodePage == nAnsi) return true;
  std::string sOut;
  if (nCodePage == 0 || !NText::Recode(s, nCodePage, nAnsi, sOut)) return err.Fail(kErrCharset, kTextCharset);
  s.swap(sOut);
  return true;
}

// Only the first value's text is used. The result is empty when the header is absent or has no
// values.
std::string_view HeaderValue(const CMimeEntity& e, int nId) {
  const CHTTPHeader* p = e.Headers().pGet(nId);
  return p && p->nValues() ? std::string_view(p->aValues()[0].sText) : std::string_view();
}

// Offset of the first delimiter line ("--boundary" at the start or after CRLF).
std::size_t FindDelimiter(std::string_view s, std::string_view sDelimiter, std::size_t nFrom) {
  // Only at offset 0 may a delimiter appear without a CRLF before it. Elsewhere the CRLF belongs
  // to the delimiter, and the returned offset skips it so that it points at "--".
  if (nFrom == 0 && s.substr(0, sDelimiter.size()) == sDelimiter) return 0;
  std::string sLine = "\r\n" + std::string(sDelimiter);
  std::size_t n = s.find(sLine, nFrom);
  return n == std::string_view::npos ? n : n + 2;
}

bool DecodePart(CMimeEntity& parent, std::string_view sPart, SDecodeContext& context, SHttpError& err,
                int nDepth) {
  // nParts lives in the shared context, so the limit counts parts at every nesting level together.
  if (++context.nParts > context.limits.nMaxParts) {
    std::string sLimit = std::to_string(context.limits.nMaxParts);
    return err.Fail(kErrTooLarge, NHostBridge::sMessageText(kMsgTooManyParts, sLimit.c_str()));
  }
  std::string_view sHead, sBody;
  std::size_t nHeadEnd = sPart.find("\r\n\r\n");
  // A part that starts with CRLF has no headers, so all the rest is body. A part with no blank
  // line is all head with an empty body.
  if (sPart.substr(0, 2) == "\r\n") {
    sBody = sPart.substr(2);
  } else if (nHeadEnd == std::string_view::npos) {
    sHead = sPart;
  } else {
    sHead = sPart.substr(0, nHeadEnd);
    sBody = sPart.substr(nHeadEnd + 4);
  }
  if (sHead.size() > context.limits.nMaxHeadBytes) {
    std::string sLimit = std::to_string(context.limits.nMaxHeadBytes);
    return err.Fail(kErrTooLarge, NHostBridge::sMessageText(kMsgHeadTooLarge, sLimit.c_str()));
  }
  // part refers into the parent's vector and stays valid only until another part is added to this
  // parent. The recursive call adds to part's own list, not the parent's.
  parent.aParts().emplace_back();
  CMimeEntity& part = parent.aParts().back();
  if (!bParseHeaderLines(SplitHeadLines(sHead, 0), 0, part.Headers(), nullptr,
                         SHeadLimits{context.limits.nMaxHeadBytes, context.limits.nMaxHeaderLines}, err))
    return false;
  // Passing nDepth + 1 lets a nested multipart reach the depth check in DecodeMultipart.
  return bDecodeBody(part, sBody, context, err, nDepth + 1);
}

bool DecodeMultipart(CMimeEntity& entity, std::string_view sBytes, SDecodeContext& context, SHttpError& err,
                     int nDepth) {
  // The message body is depth 0. With a limit of 2, two multipart levels decode, and a multipart
  // inside the second level's parts (depth 2) fails here.
  if (nDepth >= context.limits.nMaxMultipartDepth) {
    std::string sLimit = std::to_string(context.limits.nMaxMultipartDepth);
    return err.Fail(kErrTooLarge, NHostBridge::sMessageText(kMsgNestingTooDeep, sLimit.c_str()));
  }
  // bDecodeBody calls this only after finding the Content-Type header, so pGet is not null.
  std::string sBoundary = entity.Headers().pGet(kHdrContentType)->sParam(0, "boundary");
  // RFC 2046 allows 1 to 70 characters; a longer one would only make the delimiter search slow.
  if (sBoundary.empty() || sBoundary.size() > kMaxBoundary)
    return err.Fail(kErrMultipart, NHostBridge::sMessageText(kMsgNoBoundary));
  std::string sDelimiter = "--" + sBoundary;
  std::size_t nPos = FindDelimiter(sBytes, sDelimiter, 0);
  if (nPos == std::string_view::npos)
    return err.Fail(kErrMultipart, NHostBridge::sMessageText(kMsgNoDelimiter));
  for (;;) {
    std::size_t nAfter = nPos + sDelimiter.size();
    // Nothing after the closing delimiter is parsed, and neither is the preamble before the first
    // delimiter.
    if (sBytes.substr(nAfter, 2) == "--") break;  // closing delimiter; the epilogue is ignored
    // The rest of the delimiter line is skipped up to its CRLF. A delimiter with no CRLF after it
    // ends parsing and keeps the parts decoded so far.
    std::size_t nLineEnd = sBytes.find("\r\n", nAfter);
    if (nLineEnd == std::string_view::npos) break;
    std::size_t nStart = nLineEnd + 2;
    std::size_t nNext, nEnd;
    // With boundary "b", "--b\r\n--b\r\n" holds an empty part. FindDelimiter needs a CRLF before a
    // delimiter and would pass over this one, so it is caught here.
    if (sBytes.substr(nStart, sDelimiter.size()) == sDelimiter) {
      nNext = nEnd = nStart;  // an empty part: its delimiter line's CRLF precedes the next delimiter
    } else {
      nNext = FindDelimiter(sBytes, sDelimiter, nStart);
      // Without a closing delimiter the last part runs to the end of the body.
      nEnd = nNext == std::string_view::npos ? sBytes.size() : nNext - 2;
    }
    if (!DecodePart(entity, sBytes.substr(nStart, nEnd - nStart), context, err, nDepth)) return false;
    if (nNext == std::string_view::npos) break;
    nPos = nNext;
  }
  return true;
}

}  // namespace

// Empty values and "identity" in any case do not count; any other value, such as "gzip", does.
bool bHasContentCoding(const CMimeEntity& entity) {
  const CHTTPHeader* p = entity.Headers().pGet(kHdrContentEncoding);
  if (!p) return false;
  for (const SHeaderValue& v : p->aValues())
    if (!v.sText.empty() && !bEqualsNoCase(v.sText, "identity")) return true;
  return false;
}

// The order matters. A Content-Encoding decides first; then a multipart type or a charset
// parameter means there is work to do; then base64 or quoted-printable. Otherwise the bytes stay
// only for file parts or types that are not text: "image/png" keeps its bytes, "text/plain" does
// not.
bool bKeepsBytesAsReceived(const CMimeEntity& entity) {
  if (bHasContentCoding(entity)) return true;
  const CHTTPHeader* pType = entity.Headers().pGet(kHdrContentType);
  if (pType && (bIsMultipart(entity.nContentTypeId()) || !pType->sParam(0, "charset").empty())) return false;
  std::string_view sEncoding = HeaderValue(entity, kHdrContentTransferEncoding);
  if (sEncoding == "base64" || sEncoding == "quoted-printable") return false;
  const CHTTPHeader* pDisposition = entity.Headers().pGet(kHdrContentDisposition);
  bool bFile = pDisposition && pDisposition->bHasParam(0, "filename");
  // An entity with no Content-Type counts as text.
  bool bText = !pType || MimeByType(pType->sValueText()).bText;
  return bFile || !bText;
}

// Content, parts and the undone encoding are reset first, so a reused entity keeps nothing from an
// earlier body. Empty bytes leave the content empty.
bool bDecodeBody(CMimeEntity& entity, std::string_view sBytes, SDecodeContext& context, SHttpError& err,
                 int nDepth) {
  entity.vContent().Clear();
  entity.aParts().clear();
  entity.SetUndoneTransferEncoding({});
  if (sBytes.empty()) return true;
  const CHTTPHeader* pType = entity.Headers().pGet(kHdrContentType);
  // A multipart body under a Content-Encoding is not split, because its bytes are coded; it
  // reaches the byte copy below.
  if (pType && bIsMultipart(entity.nContentTypeId()) && !bHasContentCoding(entity))
    return DecodeMultipart(entity, sBytes, context, err, nDepth);

  std::string_view sEncoding = HeaderValue(entity, kHdrContentTransferEncoding);
  std::string sCharset = pType ? pType->sParam(0, "charset") : std::string();
  const CHTTPHeader* pDisposition = entity.Headers().pGet(kHdrContentDisposition);
  bool bFile = pDisposition && pDisposition->bHasParam(0, "filename");
  bool bText = !pType || MimeByType(pType->sValueText()).bText;
  // Unlike bKeepsBytesAsReceived, this still lets transfer decoding and charset conversion run
  // before the result is kept as bytes, as for a base64 image part with a file name.
  bool bBytes = bFile || (!bText && sCharset.empty());
  if (bKeepsBytesAsReceived(entity)) {
    // Nothing to undo: one copy, into the buffer an earlier body of a
    // reused message left (Clear keeps it).
    std::vector<std::uint8_t> ab = std::move(entity.vContent().abBytes());
    const auto* p = reinterpret_cast<const std::uint8_t*>(sBytes.data());
    ab.assign(p, p + sBytes.size());
    entity.vContent().SetBytes(std::move(ab));
    return true;
  }
  std::string s = sDecodeTransfer(sEncoding, sBytes);
  // The encoding is recorded only when it is one of the two that sDecodeTransfer undoes, so that
  // bEncodeBody can apply it again.
  if (sEncoding == "base64" || sEncoding == "quoted-printable")
    entity.SetUndoneTransferEncoding(std::string(sEncoding));
  if (bBytes) {
    // A file part, or a part whose type is not text, that names a charset is still recoded to ANSI
    // but kept as bytes.
    if (!sCharset.empty() && !ToAnsi(s, nCodePageOfCharset(sCharset), err)) return false;
    entity.vContent().SetBytes(s.data(), s.size());
    return true;
  }
  // Text without a charset parameter uses the message's body code page from the context.
  std::uint32_t nCodePage = sCharset.empty() ? context.nBodyCodePage : nCodePageOfCharset(sCharset);
  if (!ToAnsi(s, nCodePage, err)) return false;
  entity.vContent().SetText(std::move(s));
  return true;
}

namespace {

// Bytes and loaded files are copied as they are, and an unloaded file is read from disk on every
// encode. Only text is recoded, from ANSI to nCodePage, and only when bText is set.
bool EncodeContent(const CHostVariant& v, bool bText, std::uint32_t nCodePage, std::string& sOut,
                   SHttpError& err) {
  if (v.bIsBytes()) {
    sOut.assign(v.abBytes().begin(), v.abBytes().end());
  } else if (v.bIsFile()) {
    if (v.bFileLoaded()) {
      sOut.assign(v.abBytes().begin(), v.abBytes().end());
    } else if (!bReadFile(v.sFileName(), sOut)) {
      return err.Fail(kErrGeneral, NHostBridge::sMessageText(kMsgFileUnreadable, v.sFileName().c_str()));
    }
  } else {
    sOut = v.sText();
    std::uint32_t nAnsi = NText::AnsiCodePage();
    if (bText && nCodePage != nAnsi && !sOut.empty()) {
      std::string sConverted;
      if (!NText::Recode(sOut, nAnsi, nCodePage, sConverted)) return err.Fail(kErrCharset, kTextCharset);
      sOut.swap(sConverted);
    }
  }
  return true;
}

}  // namespace

// A leaf applies its recorded transfer encoding again only while Content-Transfer-Encoding still
// names exactly that encoding. Removing or changing the header sends the content without it.
bool bEncodeBody(const CMimeEntity& entity, bool bText, std::uint32_t nCodePage, std::string& sOut,
                 SHttpError& err) {
  sOut.clear();
  if (entity.aParts().empty()) {
    if (!EncodeContent(entity.vContent(), bText, nCodePage, sOut, err)) return false;
    const std::string& sUndone = entity.sUndoneTransferEncoding();
    if (!sUndone.empty() && HeaderValue(entity, kHdrContentTransferEncoding) == sUndone)
      sOut = sEncodeTransfer(sUndone, sOut);
    return true;
  }
  const CHTTPHeader* pType = entity.Headers().pGet(kHdrContentType);
  std::string sBoundary = pType ? pType->sParam(0, "boundary") : std::string();
  // Parts cannot be written without the boundary parameter from the entity's own Content-Type.
  if (sBoundary.empty()) return err.Fail(kErrMultipart, NHostBridge::sMessageText(kMsgNoBoundary));
  for (const CMimeEntity& part : entity.aParts()) {
    sOut += "--" + sBoundary + "\r\n";
    // Known headers are written before the others, each list in its own order.
    for (const auto* pList : {&part.Headers().aKnown(), &part.Headers().aOther()})
      for (const CHTTPHeader& h : *pList)
        if (!bAppendHeaderLine(sOut, h.sName(), h.sWriteValue(), err)) return false;
    sOut += "\r\n";
    const CHTTPHeader* pPartType = part.Headers().pGet(kHdrContentType);
    bool bPartText = !pPartType || MimeByType(pPartType->sValueText()).bText;
    // A part is written in the charset it names, as it was read (a text
    // whatever its type says).
    std::uint32_t nPartCodePage = nCodePage;
    if (pPartType && pPartType->bHasParam(0, "charset")) {
      bPartText = true;
      // An unknown charset name gives 0, and the caller's code page is kept.
      if (std::uint32_t n = nCodePageOfCharset(pPartType->sParam(0, "charset"))) nPartCodePage = n;
    }
    std::string sPart;
    // Nested multipart parts are written by the same function. Each part's bytes are followed by a
    // CRLF, which the next delimiter line needs.
    if (!bEncodeBody(part, bPartText, nPartCodePage, sPart, err)) return false;
    sOut += sPart + "\r\n";
  }
  // The closing delimiter ends the body; no preamble or epilogue is written.
  sOut += "--" + sBoundary + "--\r\n";
  return true;
}

}  // namespace NHTTP
