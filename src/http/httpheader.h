// One HTTP or MIME header: identifier (0 outside the table), name and a list
// of values, each with a text, a token and parameters.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace NHTTP {

// A quoted-string (a backslash before '"' and '\\'), and its content with the
// quoted pairs undone (other text comes back trimmed, as it is).
std::string Quote(std::string_view s);
std::string Unquote(std::string_view s);

struct SHeaderParam {
  std::string sName;
  std::string sValue;        // unquoted
  std::uint32_t dwKind = 0;  // token identifier of the name for this header, 0 when unknown
};

struct SHeaderValue {
  std::string sText;  // the value without its parameters; for credentials the scheme (and token68)
  int nToken = 0;     // token identifier of the text for this header, 0 when unknown
  std::vector<SHeaderParam> aParams;

  const SHeaderParam* pParam(std::string_view sName) const;  // by name, any case
};

class CHTTPHeader {
 public:
  CHTTPHeader(int nId, std::string sName);

  int nId() const { return m_nId; }
  const std::string& sName() const { return m_sName; }
  std::uint32_t dwSyntax() const;

  std::size_t nValues() const { return m_aValues.size(); }
  const std::vector<SHeaderValue>& aValues() const { return m_aValues; }
  // For edits of the values: the header is then written from them.
  std::vector<SHeaderValue>& aValues() {
    m_bGiven = false;
    return m_aValues;
  }
  // Text of value n; empty when there is no such value.
  std::string sValueText(std::size_t n = 0) const;
  // Parameter of value n; empty when the value or the parameter is missing.
  std::string sParam(std::size_t nValue, std::string_view sName) const;
  bool bHasParam(std::size_t nValue, std::string_view sName) const;

  // Sets or replaces a parameter of the last value (a value is added when none).
  void SetParam(std::string_view sName, std::string sValue);
  void AddValue(std::string sText);
  void ClearValues() {
    m_aValues.clear();
    m_bGiven = false;
  }

  // Parses a received or given value text by the header's syntax and adds
  // the values found.
  void AddParsed(std::string_view sText);
  // The value as written after "Name: ": the text the header was set from,
  // as given, until its values are edited (SetParam, AddValue, ClearValues,
  // aValues); then built from the values.
  std::string sWriteValue() const;
  // Keeps sText as the value to write (CHeaderMap does this for every text
  // it sets): a token68 or a signed value goes out byte for byte.
  void SetGivenText(std::string sText) {
    m_sGiven = std::move(sText);
    m_bGiven = true;
  }
  bool bHasGivenText() const { return m_bGiven; }

 private:
  int m_nId;
  std::string m_sName;
  std::vector<SHeaderValue> m_aValues;
  std::string m_sGiven;
  bool m_bGiven = false;
};

// Whether a header name is an RFC 9110 token (what may be written as a name).
bool bIsHeaderName(std::string_view s);

}  // namespace NHTTP

#include "http/httperrors.h"

namespace NHTTP {
// Appends "Name: value\r\n". Refuses (false, error kErrHeaderText) a name
// that is not a token or a value holding CR, LF or NUL, which would let the
// text start a header or message of its own.
bool bAppendHeaderLine(std::string& sOut, std::string_view sName, std::string_view sValue, SHttpError& err);
}  // namespace NHTTP
