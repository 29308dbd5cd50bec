// A MIME entity: the body of a message, or one part of a multipart body,
// with its headers, its content (text, byte string or file name) and its
// parts. Decoding turns received bytes into that model; encoding gives the
// bytes to send.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "http/headermap.h"
#include "http/httpcomplete.h"
#include "http/httperrors.h"
#include "http/httptables.h"
#include "webservice/hostvariant.h"

namespace NHTTP {

class CMimeEntity {
 public:
  CHeaderMap& Headers() { return m_headers; }
  const CHeaderMap& Headers() const { return m_headers; }
  CHostVariant& vContent() { return m_vContent; }
  const CHostVariant& vContent() const { return m_vContent; }
  std::vector<CMimeEntity>& aParts() { return m_aParts; }
  const std::vector<CMimeEntity>& aParts() const { return m_aParts; }

  // Content type identifier of the entity's Content-Type (0 when none or
  // outside the table).
  int nContentTypeId() const;
  bool bIsMultipart() const { return NHTTP::bIsMultipart(nContentTypeId()); }

  // What a client reads as the content: the entity's own content unless it
  // is multipart with parts; then, for multipart/related with "start", the
  // first part whose Content-ID is the start value; an empty value otherwise.
  const CHostVariant& vMainContent() const;

  // The content-transfer encoding that decoding undid ("base64",
  // "quoted-printable"; empty when none): encoding applies it again while
  // Content-Transfer-Encoding still names it, so that a message read and
  // written back says what its bytes are. Content a caller sets is its own.
  const std::string& sUndoneTransferEncoding() const { return m_sUndoneTransfer; }
  void SetUndoneTransferEncoding(std::string s) { m_sUndoneTransfer = std::move(s); }

  void Clear();

 private:
  CHeaderMap m_headers;
  CHostVariant m_vContent;
  std::vector<CMimeEntity> m_aParts;
  std::string m_sUndoneTransfer;
};

// How received bodies are decoded.
struct SDecodeContext {
  std::uint32_t nBodyCodePage = 65001;  // the message's body charset
  SMessageLimits limits;
  std::size_t nParts = 0;  // parts made so far, against limits.nMaxParts
};

// Decodes body bytes into the entity, by its own headers: multipart types
// into parts (recursively, up to the depth limit), others through their
// Content-Transfer-Encoding, then to a byte string (a part with a file name,
// or a type that is not text and names no charset) or to text in the ANSI
// code page. False with the error filled on failure.
bool bDecodeBody(CMimeEntity& entity, std::string_view sBytes, SDecodeContext& context, SHttpError& err,
                 int nDepth = 0);

// The bytes to send for an entity: its content (text converted from ANSI to
// nCodePage when bText, a file read from disk, bytes as they are), or its
// parts between delimiters of its boundary. False when a file cannot be read
// or the text cannot be converted.
bool bEncodeBody(const CMimeEntity& entity, bool bText, std::uint32_t nCodePage, std::string& sOut,
                 SHttpError& err);

// True when decoding leaves the body bytes as they are: a byte string with
// no charset to convert and no content-transfer encoding to undo, or a body
// under a Content-Encoding (gzip, deflate...), which is never undone: its
// bytes are not text of any charset, nor parts to split.
bool bKeepsBytesAsReceived(const CMimeEntity& entity);
// A Content-Encoding other than "identity".
bool bHasContentCoding(const CMimeEntity& entity);

// Content-transfer decoding ("base64", "quoted-printable"; the name must
// match exactly; others leave the bytes unchanged), and the encoding back.
std::string sDecodeTransfer(std::string_view sEncoding, std::string_view sBytes);
std::string sEncodeTransfer(std::string_view sEncoding, std::string_view sBytes);
std::string sQuotedPrintableDecode(std::string_view s);
// Line breaks (CRLF) stay line breaks; lines are cut at 76 characters.
std::string sQuotedPrintableEncode(std::string_view s);

// Reads a whole file; false when it cannot be read.
bool bReadFile(const std::string& sPath, std::string& sOut);

}  // namespace NHTTP
