// The request target of a PrestaShop exchange: path segments below "/api/"
// and query parameters, with the checks that keep host and shop values from
// changing which resource or which filter a request names.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace NECommerce {

// An identifier used as a path segment or inside a filter: not empty, no
// "/", "\", "..", "[", "]", "|", "," and no control character.
bool bValidIdentifier(std::string_view sv);
// A value put between the brackets of a filter: no "[", "]", "|" and no
// control character, so that it cannot widen the filter.
bool bValidFilterValue(std::string_view sv);
// A field name of a filter: letters, digits and "_".
bool bValidFieldName(std::string_view sv);

class CRequestTarget {
 public:
  // sPath: the resource path of the table ("images/products"), taken as is.
  explicit CRequestTarget(std::string_view svResourcePath) : m_sPath(svResourcePath) {}
  // Appends an identifier as an encoded segment (checked by the caller).
  void AddSegment(std::string_view svSegment);
  void AddParam(std::string sName, std::string sValue) {
    m_aParams.emplace_back(std::move(sName), std::move(sValue));
  }
  // A host query text, appended as written except "[" and "]" encoded.
  void AddRaw(std::string_view svRaw);
  bool bHasParam(std::string_view svName) const;

  // "path?name=value&..." with names and values percent-encoded.
  std::string sText() const;
  const std::string& sPath() const { return m_sPath; }

 private:
  std::string m_sPath;
  std::vector<std::pair<std::string, std::string>> m_aParams;
  std::vector<std::string> m_aRaw;
};

}  // namespace NECommerce
