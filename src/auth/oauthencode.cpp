/*
 * Percent-encodes text, keeping only letters, digits and -._~. It also builds and parses
 * form-encoded field lists and produces unpadded base64url.
 */
#include "auth/oauthencode.h"

#include "foundation/textutil.h"

namespace NWWW {

std::string sOAuthEncode(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string o;
  o.reserve(s.size());
  for (unsigned char c : s) {
    bool bKeep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (bKeep) {
      o += static_cast<char>(c);
    } else {
      o += '%';
      // Encodes the high nibble, then the low one, as uppercase hex: a space (0x20) becomes "%20".
      // Each byte of a multibyte UTF-8 character is encoded separately.
      o += kHex[c >> 4];
      o += kHex[c & 15];
    }
  }
  return o;
}

std::string sFormEncode(const TFormFields& aFields) {
  std::string s;
  for (const auto& [sName, sValue] : aFields) {
    if (!s.empty()) s += '&';
    s += sOAuthEncode(sName) + '=' + sOAuthEncode(sValue);
  }
  return s;
}

bool bParseForm(std::string_view sText, TFormFields& aFields) {
  aFields.clear();
  // Empty text yields false and no fields.
  bool bOk = !sText.empty();
  std::size_t nPos = 0;
  // Running up to size() inclusive also handles the text after the last '&'. Empty pairs, as in
  // "a=1&&b=2", are skipped.
  while (nPos <= sText.size()) {
    std::size_t nAmp = sText.find('&', nPos);
    if (nAmp == std::string_view::npos) nAmp = sText.size();
    std::string_view sPair = sText.substr(nPos, nAmp - nPos);
    nPos = nAmp + 1;
    if (sPair.empty()) continue;
    std::size_t nEq = sPair.find('=');
    std::string sName, sValue;
    // A pair without '=' becomes a name with an empty value. Any decode failure returns false at
    // once.
    if (!NText::UrlDecode(sPair.substr(0, nEq), sName)) return false;
    if (nEq != std::string_view::npos && !NText::UrlDecode(sPair.substr(nEq + 1), sValue)) return false;
    aFields.emplace_back(std::move(sName), std::move(sValue));
  }
  return bOk;
}

const std::string* pFormValue(const TFormFields& aFields, std::string_view sName) {
  for (const auto& field : aFields)
    if (field.first == sName) return &field.second;
  return nullptr;
}

std::string sBase64Url(const void* pData, std::size_t nLength) {
  std::string s = NText::Base64Encode(pData, nLength);
  while (!s.empty() && s.back() == '=') s.pop_back();
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return s;
}

}  // namespace NWWW
