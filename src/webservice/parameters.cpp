/*
 * Turns parameter texts and maps into the TWSParameters list the clients send, and writes that
 * list back out as a form-encoded body. ParseParameterText splits the text into fields and hands
 * each to bParseParameterField, which decodes name and value with sDecodeParameterText.
 */
#include "webservice/parameters.h"

#include "foundation/textutil.h"
#include "http/httptables.h"

namespace NWebService {
namespace {

int nHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string sDecodeParameterText(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    // e.g. "a%2Fb+c" decodes to "a/b c"; "%4" at the end or "%zz" is copied unchanged, since no
    // two hex digits follow.
    int hi = c == '%' && i + 2 < s.size() ? nHexValue(s[i + 1]) : -1;
    int lo = hi >= 0 ? nHexValue(s[i + 2]) : -1;
    if (c == '+') {
      r += ' ';
    } else if (lo >= 0) {
      r += static_cast<char>((hi << 4) | lo);
      i += 2;
    } else {
      r += c;
    }
  }
  return r;
}

bool bParseParameterField(std::string_view sField, SWSParameter& out) {
  sField = NHTTP::svTrim(sField);
  if (sField.empty()) return false;
  std::size_t nEq = sField.find('=');
  // Without "=" the whole field is the name and the value is empty text.
  out.sName = sDecodeParameterText(sField.substr(0, nEq));
  std::string sValue =
      nEq == std::string_view::npos ? std::string() : sDecodeParameterText(sField.substr(nEq + 1));
  out.vValue.SetText(std::move(sValue));
  out.nFlags = kWSEncodeBoth;
  return true;
}

void ParseParameterText(std::string_view sText, TWSParameters& aOut) {
  aOut.clear();
  while (true) {
    std::size_t nSemi = sText.find(';');
    SWSParameter p;
    // Empty fields are skipped, so "a=1;;b" gives two entries.
    if (bParseParameterField(sText.substr(0, nSemi), p)) aOut.push_back(std::move(p));
    if (nSemi == std::string_view::npos) break;
    sText.remove_prefix(nSemi + 1);
  }
}

TWSParameters ParametersFromMap(const TWSParamMap& m) {
  TWSParameters a;
  a.reserve(m.size());
  // Each entry keeps the flags it had in the map; the value map below gives every entry
  // kWSEncodeBoth.
  for (const auto& [sName, value] : m) a.push_back(SWSParameter{sName, value.vValue, value.nFlags, {}});
  return a;
}

TWSParameters ParametersFromMap(const TWSValueMap& m) {
  TWSParameters a;
  a.reserve(m.size());
  for (const auto& [sName, v] : m) a.push_back(SWSParameter{sName, v, kWSEncodeBoth, {}});
  return a;
}

std::string sValueText(const CHostVariant& v) {
  if (v.bIsBytes() || (v.bIsFile() && v.bFileLoaded()))
    return std::string(v.abBytes().begin(), v.abBytes().end());
  if (v.bIsFile()) return v.sFileName();
  return v.sText();
}

std::string sFormEncode(const TWSParameters& aParams) {
  std::string s;
  for (const SWSParameter& p : aParams) {
    // Every pair after the first is preceded by "&"; an empty list gives an empty string.
    if (!s.empty()) s += '&';
    s += (p.nFlags & kWSEncodeName) ? NText::UrlEncode(p.sName) : p.sName;
    s += '=';
    std::string sValue = sValueText(p.vValue);
    s += (p.nFlags & kWSEncodeValue) ? NText::UrlEncode(sValue) : sValue;
  }
  return s;
}

}  // namespace NWebService
