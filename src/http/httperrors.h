// Error codes of the HTTP message layer (message model, MIME bodies, cookies,
// computed headers). Parse and write operations return one of these and leave
// it, with a text, in the message's error record.
#pragma once
#include <cstdint>

namespace NHTTP {

inline constexpr std::uint32_t kErrNone = 0;
inline constexpr std::uint32_t kErrMalformed = 0x228003E9;   // head or start line unusable
inline constexpr std::uint32_t kErrHeaderText = 0x228003EA;  // a header to write holds CR, LF or NUL
inline constexpr std::uint32_t kErrCharset = 0x228003EB;     // body conversion from its charset failed
inline constexpr std::uint32_t kErrParameters = 0x228003EC;  // query or form text not made of pairs
inline constexpr std::uint32_t kErrTooLarge = 0x228003ED;    // beyond a size, count or depth limit
inline constexpr std::uint32_t kErrMultipart = 0x228003EE;   // multipart body without boundary or delimiter
inline constexpr std::uint32_t kErrGeneral = 0x2800001;      // general failure with a text (formulas)

// Texts of the codes whose wording is fixed (Windows-1252 bytes).
inline constexpr const char* kTextMalformed =
    "la requete HTTP est mal form\xE9"
    "e";
inline constexpr const char* kTextCharset = "erreur de la conversion depuis le charset";
inline constexpr const char* kTextParameters =
    "erreur lors du parsage des param\xE8"
    "tres";
inline constexpr const char* kTextTimestampEmpty =
    "la formule pour la r\xE9"
    "cup\xE9"
    "ration de l'horodatage est vide";
inline constexpr const char* kTextTimestampInvalid =
    "la formule pour la r\xE9"
    "cup\xE9"
    "ration de l'horodatage du serveur n'est pas valide";

// String-table numbers of the other texts (resources/messages/http.tsv).
inline constexpr std::uint32_t kMsgHeaderText = 8700;      // %1: header name
inline constexpr std::uint32_t kMsgHeadTooLarge = 8701;    // %1: limit in bytes
inline constexpr std::uint32_t kMsgBodyTooLarge = 8702;    // %1: limit in bytes
inline constexpr std::uint32_t kMsgTooManyHeaders = 8703;  // %1: limit
inline constexpr std::uint32_t kMsgNestingTooDeep = 8704;  // %1: limit
inline constexpr std::uint32_t kMsgNoBoundary = 8705;
inline constexpr std::uint32_t kMsgNoDelimiter = 8706;
inline constexpr std::uint32_t kMsgTooManyParts = 8707;  // %1: limit
inline constexpr std::uint32_t kMsgBadLength = 8708;     // %1: the Content-Length text
inline constexpr std::uint32_t kMsgBadChunk = 8709;
inline constexpr std::uint32_t kMsgFileUnreadable = 8710;  // %1: file name
inline constexpr std::uint32_t kMsgBadTarget = 8711;       // %1: URL

}  // namespace NHTTP

#include <string>

namespace NHTTP {

// The error record of the message layer: a code and a text.
struct SHttpError {
  std::uint32_t dwCode = kErrNone;
  std::string sText;

  bool bFailed() const { return dwCode != kErrNone; }
  void Clear() {
    dwCode = kErrNone;
    sText.clear();
  }
  // Keeps the first failure: a later, vaguer one does not replace it.
  bool Fail(std::uint32_t dwNewCode, std::string sNewText) {
    if (dwCode == kErrNone) {
      dwCode = dwNewCode;
      sText = std::move(sNewText);
    }
    return false;
  }
};

inline constexpr std::uint32_t kMsgNoFormulaEngine = 8712;

}  // namespace NHTTP
