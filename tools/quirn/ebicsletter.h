// The initialisation letters a bank asks for after INI and HIA.
#pragma once
#include <string>

class IEBICS;

namespace NQuirnEbics {

struct SLetterIds {
  std::string sHostId, sPartnerId, sUserId, sVersion;
  bool bCertificateDigest = false;
};

// A printable HTML page with one letter per subscriber key (A005, X002,
// E002); false with a reason when a key cannot be read.
bool bMakeLetters(IEBICS& ebics, const SLetterIds& ids, std::string& sHtml, std::string& sError);

// "AB CD EF ..." sixteen bytes to a line, as banks print key hashes.
std::string GroupHash(const std::string& sHex);

}  // namespace NQuirnEbics
