// PHP's serialize() text turned into XML elements: Magento sends the product
// options of order items this way. Arrays become elements named by their
// keys (keys that do not begin with a letter get the prefix "idx_"; other
// characters not allowed in XML names become "_"), a top-level array is held
// by "array", an object by an element named by its class, and scalar values
// become escaped element text.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace NECommerce {

// Deepest nesting of arrays and objects accepted from the shop.
inline constexpr std::size_t kMaxPhpDepth = 64;

// Converts one serialized value (the whole text, surrounding blanks allowed)
// into XML markup appended to sXml. String lengths are byte counts, so the
// text is given as the shop sent it (UTF-8). False, with sXml unchanged and
// sError telling where, when the text is not one well-formed value, nests
// deeper than kMaxPhpDepth, or declares a length past its end.
bool bUnserializePhpToXml(std::string_view svText, std::string& sXml, std::string& sError);

// An array key or class name made into an XML element name.
std::string sPhpKeyToElementName(std::string_view svKey);

}  // namespace NECommerce
