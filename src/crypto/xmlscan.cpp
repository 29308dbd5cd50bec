/*
 * Returns the raw text after the first start tag whose local name (the part after any prefix up to
 * the first colon) equals sLocalName; the text runs to the next '<' and entities are not decoded.
 */
#include "crypto/xmlscan.h"

namespace NCrypto {

std::string sXmlElementText(std::string_view sXml, std::string_view sLocalName) {
  for (std::size_t i = sXml.find('<'); i != std::string_view::npos; i = sXml.find('<', i + 1)) {
    std::size_t nNameEnd = sXml.find_first_of(" \t\r\n/>", i + 1);
    if (nNameEnd == std::string_view::npos) return {};
    std::string_view sName = sXml.substr(i + 1, nNameEnd - i - 1);
    std::size_t nColon = sName.find(':');
    if (nColon != std::string_view::npos) sName.remove_prefix(nColon + 1);
    if (sName != sLocalName) continue;
    std::size_t nTagEnd = sXml.find('>', nNameEnd);
    // A matching self-closing tag ends the search with an empty result.
    if (nTagEnd == std::string_view::npos || sXml[nTagEnd - 1] == '/') return {};
    std::size_t nTextEnd = sXml.find('<', nTagEnd + 1);
    if (nTextEnd == std::string_view::npos) return {};
    return std::string(sXml.substr(nTagEnd + 1, nTextEnd - nTagEnd - 1));
  }
  return {};
}

}  // namespace NCrypto
